// The editable text field: a focusable component that takes characters, the caret keys and touches, keeps a caret
// and a selection, wraps its text into lines (or scrolls one line sideways), can mask its text and limit its
// length. Each visible line is drawn with GDI into a 16-bit bitmap and shown by a sprite of its own; only lines
// whose content, selection or position changed are drawn again. The caret is a thin sprite that blinks with a
// sine effect for a while after the last input.
//
// UI thread only.
#pragma once

#include "framework/ui/UIFocusableComponent.h"
#include "framework/widgets/IUIComponentTextInputListener.h"

#include <platform/wingdi.h>
#include <string>
#include <vector>

class SoftKeyBar;
class ZanUIEffect;
class ZanUIEffectManager;
class ZanUIInputManager;
class ZanUINodeSprite;
class ZanUITexture;

// The characters of one laid-out line; the breaking characters between lines belong to none.
struct TextInputLine {
    int start;
    int count;
    bool operator==(const TextInputLine&) const = default;
};

// One visible line's sprite and texture.
struct TextInputLineSlot {
    bool dirty = true;
    ZanUINodeSprite* sprite = nullptr;
    ZanUITexture* texture = nullptr;
};

class UIComponentTextInput : public UIFocusableComponent {
public:
    // Key slot of the delete key.
    static constexpr UINT kKeyDelete = 17;
    // Touches this soon after activation (ms) are the activating touch itself.
    static constexpr DWORD kActivationGrace = 30;
    // The caret stops blinking this long (ms) after the last input.
    static constexpr DWORD kBlinkTime = 5001;

    UIComponentTextInput(ZanUIDisplay* display, ZanUIEffectManager* effectManager, ZanUIInputManager* inputManager,
        SoftKeyBar* softKeyBar, const std::wstring& text);

    void onKey(UINT key, UINT state, bool* handled) override;
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    void onChar(WCHAR character, bool* handled) override;
    void release() override;
    void setLayer(UINT layer) override;
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setColour(LONG red, LONG green, LONG blue) override;
    void setAlpha(LONG alpha) override;
    void activate() override;
    void deactivate() override;

    int getTextLength() const { return static_cast<int>(m_text.size()); }
    virtual void setText(const std::wstring& text);
    virtual std::wstring getText() const { return m_text; }
    // 16.16.
    virtual LONG getTextHeight() const;
    // Size in 16.16 pixels; an empty face is the default face.
    virtual void setFont(LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut);
    // 16.16 channels.
    virtual void setCaretColour(LONG red, LONG green, LONG blue);
    virtual void setSelectionColour(LONG red, LONG green, LONG blue);
    // 0: no limit. A longer text is cut.
    virtual void setMaxLength(int length);
    virtual void setMultiLine(bool on);
    // 0: none.
    virtual void setMaskChar(WCHAR character);
    virtual void setCaret(int position);
    virtual void getSelection(int* anchor, int* caret) const;
    // An anchor below 0 collapses the selection at the caret; a caret below 0 is the end of the text.
    virtual void setSelection(int anchor, int caret);

    // Not owned; may be null.
    void setListener(IUIComponentTextInputListener* listener) { m_listener = listener; }

    // For tests: the laid-out lines, the first visible one, the caret sprite and the sprite showing visible line i.
    const std::vector<TextInputLine>& getLines() const { return m_lines; }
    int getFirstVisibleLine() const { return m_firstVisibleLine; }
    int getVisibleLineCount() const { return m_visibleLineCount; }
    ZanUINodeSprite* getCaretSprite() const { return m_caretSprite; }
    ZanUINodeSprite* getLineSprite(int visibleIndex) const;
    int getLineHeight() const { return m_lineHeight; }
    // The width in pixels of n characters from start as drawn (masked when a mask is set).
    int textWidth(int start, int count) const;
    // Lines drawn since construction.
    UINT getLineRenderCount() const { return m_lineRenders; }

protected:
    ~UIComponentTextInput() override;

private:
    static bool isAcceptedChar(WCHAR character);
    std::wstring shown(int start, int count) const;
    int fitCount(int start, int count, int width) const;
    int breakLine(int start, int width, bool wrap) const;
    int widthPixels() const { return getWidth() >> 16; }
    void layoutLines();
    // After an edit: the lines are laid out again and the slots of the lines that changed are marked dirty.
    void relayout();
    int lineOfPosition(int position) const;
    int charIndexAtX(const TextInputLine& line, int x) const;
    void scrollLines(bool down);
    void setVisibleLineCount(int count);
    void markAllDirty();
    void markRangeDirty(int from, int to);
    void ensureVisible(int position);
    void placeCaret();
    void refreshLines();
    bool makeLineBitmap();
    void renderLine(TextInputLineSlot& slot, int line, int y);
    void tint(int x, int width, COLORREF colour);
    void drawShown(int start, int count, int x);
    void insertText(const std::wstring& text);
    void deleteRange(int from, int to);
    bool moveCaretVertically(bool up);
    int hitPosition(const POINT& point) const;
    void selectWord(int position);
    void onCaretBlink(int event, ZanUIEffect* effect);
    void restartCaret();
    void applyAlpha();
    void changed();
    void releaseSlot(TextInputLineSlot& slot);

    ZanUIEffectManager* m_effectManager;
    ZanUIInputManager* m_inputManager;
    SoftKeyBar* m_softKeyBar;
    ZanUINodeSprite* m_caretSprite = nullptr;
    ZanUIEffect* m_caretEffect = nullptr;
    LONG m_caretPreviousValue = 0x10000;
    int m_caretBlinkState = 0;
    LONG m_alpha = 0x10000;
    std::wstring m_text;
    WCHAR m_maskChar = 0;
    int m_maxLength = 0;
    bool m_multiLine = false;
    int m_lineHeight = 0;
    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_previousFont = nullptr;
    HBRUSH m_whiteBrush = nullptr;
    HBITMAP m_lineBitmap = nullptr;
    WORD* m_lineBits = nullptr;
    int m_lineBitmapWidth = 0;
    HGDIOBJ m_previousBitmap = nullptr;
    bool m_lineBitmapInvalid = true;
    int m_anchor = 0;
    int m_caret = 0;
    int m_preferredCaretX = 0;
    int m_firstVisibleLine = 0;
    COLORREF m_textColour = 0;
    COLORREF m_selectionColour = 0;
    bool m_selecting = false;
    DWORD m_activationTick = 0;
    IUIComponentTextInputListener* m_listener = nullptr;
    std::vector<TextInputLine> m_lines;
    std::vector<TextInputLineSlot> m_slots;
    int m_ringStart = 0;
    int m_visibleLineCount = 0;
    DWORD m_lastInputTick = 0;
    UINT m_lineRenders = 0;
};
