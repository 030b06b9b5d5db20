// A text in a box: a small markup (bold, italic, strike-out, font colour, line breaks) laid out with GDI into
// runs on the calling thread, drawn into a 16-bit bitmap (RGBA 5-5-5-1: the lowest bit marks the text) and shown
// as the texture of a sprite child. The drawing runs at once or as a job of UISystem's job manager; a finished
// drawing is handed to the UI thread, which puts it on the sprite at its next frame. The component can size
// itself to its text, fit its font to its box, end a cut text with "...", draw a drop shadow and scroll a text
// that is taller than its box.
//
// Setters may be called from any thread; update, release and the suspension flag belong to the UI thread.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "framework/base/IBackgroundMgr.h"
#include "framework/base/RefPtr.h"
#include "framework/ui/ZanUIComponent.h"
#include "framework/widgets/TextRun.h"

#include <atomic>
#include <platform/kernel.h>
#include <platform/wingdi.h>
#include <string>
#include <vector>

class ZanUINodeSprite;
class ZanUITexture;

class UIComponentText : public ZanUIComponent, public IBackgroundJob {
public:
    // Node flag of a row outside a list's view.
    static constexpr UINT kFlagSuspended = 16;

    // Ellipsis modes.
    static constexpr int kEllipsisNone = 0;
    static constexpr int kEllipsisChar = 1;
    static constexpr int kEllipsisWord = 2;
    // Line modes (2 and 3 behave alike).
    static constexpr int kLineSingle = 0;
    static constexpr int kLineFill = 1;
    static constexpr int kLineLimited = 2;
    static constexpr int kLineScroll = 4;
    // Text alignments within the box.
    static constexpr int kTextLeft = 0;
    static constexpr int kTextCentre = 1;
    static constexpr int kTextRight = 2;

    // The widest single line an autosized text may take, and the highest bitmap a limited text gets.
    static constexpr LONG kAutosizeWidth = 800;
    static constexpr LONG kMaxBitmapHeight = 1024;
    // The scroll holds the top and the end this long (ms) and moves 0.35 box heights a second.
    static constexpr DWORD kScrollHoldMs = 2001;

    explicit UIComponentText(ZanUIDisplay* display);

    void update(LayerLists& lists) override;
    void draw() override { }
    void release() override;
    void setLayer(UINT layer) override;
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setFlags(UINT mask, bool recursive) override;
    void clearFlags(UINT mask, bool recursive) override;
    // 16.16 channels.
    void setColour(LONG red, LONG green, LONG blue) override;
    void setAlpha(LONG alpha) override;
    // The sprite's; -1.0 after release.
    LONG getAlpha() const override;

    // Lays the text out at its own size (see the line modes).
    virtual void autosize();
    // Grows (with grow) and then shrinks the font until the text fits the box untruncated.
    virtual void fitFontSize(bool grow);
    virtual void setEllipsisMode(int mode);
    // True when a non-empty text has no runs, or its last run ends before the end of the text (trailing tags
    // do not count).
    virtual bool isTruncated() const;
    virtual void setLineMode(int mode, UINT maxLines);
    virtual void setTextAlignment(int alignment);
    // Size in 16.16 pixels (its integer part is the line height); an empty face is the default face.
    virtual void setFont(LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut);
    // Nothing when the text is the current one.
    virtual void setText(const std::wstring& text, bool autosize);
    virtual std::wstring getText() const;
    // 0xRRGGBB.
    virtual void setColour(DWORD rgb);
    virtual void setMarkupEnabled(bool on);
    virtual void setBackgroundRendering(bool on);
    virtual void setReleaseWhenSuspended(bool on);
    // 16.16 pixels, x to the right and y downwards; (0, 0) draws no shadow.
    virtual void setShadowOffset(LONG dx, LONG dy);
    virtual void setShadowColour(COLORREF colour);

    // The laid-out width (the largest run right edge) in 16.16, at most the component's width.
    LONG getTextWidth() const;
    // A copy of the last layout.
    std::vector<TextRun> getRuns() const;
    const LOGFONTW& getFont() const { return m_font; }
    COLORREF getTextColour() const { return m_textColour; }
    bool isScrollActive() const { return m_scrollActive; }
    ZanUINodeSprite* getSprite() const { return m_sprite; }
    // Layouts and renders since construction, for tests that count work.
    UINT getLayoutCount() const { return m_layoutCount.load(); }
    UINT getRenderCount() const { return m_renderCount.load(); }
    // The last drawn bitmap (top row first, width x height 16-bit pixels), kept only when asked for; tests
    // check the drawn pixels with it.
    void keepRenderedPixels(bool keep) { m_keepPixels = keep; }
    std::vector<WORD> getRenderedPixels(UINT* width, UINT* height) const;

    // Tests without a UI system give the job manager renders go to; an empty one puts UISystem's back.
    static void setJobManagerForTest(RefPtr<IBackgroundMgr> manager);

    // The render job.
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    void cancel() override;

protected:
    ~UIComponentText() override;

private:
    struct LayoutCursor;
    struct DibView;
    struct Fit {
        UINT kept = 0;
        LONG width = 0;
        LONG ellipsis = 0; // the part of the width that is "..."
        bool allFit = false;
        bool brokeAtSpace = false;
    };
    struct Extents {
        LONG width = 0;
        LONG height = 0;
    };
    // What the UI thread puts on the sprite at its next frame: a finished rendering, or (without a texture) an
    // empty sprite.
    struct Rendered {
        bool pending = false;
        ZanUITexture* texture = nullptr;
        LONG width = 0;
        LONG height = 0;
    };

    void invalidate(bool autosize);
    bool layout(HDC dc, bool autosize);
    void layoutSegment(HDC dc, UINT length, bool lastLine, LONG available, LayoutCursor& cursor);
    void layoutTag(LayoutCursor& cursor);
    UINT getMaxLines(bool autosize) const;
    void alignLines();
    Extents getTextExtents() const;
    void render();
    Fit measureFit(HDC dc, UINT position, UINT length, LONG room, LONG ellipsisWidth, bool wrap, bool lineStart) const;
    void drawRuns(HDC dc, DibView& dib, LONG sx, LONG sy);
    void drawShadow(DibView& dib, LONG sx, LONG sy, LONG dx, LONG dy);
    void submitRender();
    // Replaces what waits for the UI thread; a rendering that was never shown is released.
    void setPending(ZanUITexture* texture, LONG width, LONG height);
    void applyRendered();
    void dropTexture();
    void scrollStep();
    bool isSuspendedForRelease() const;
    // The end of the text without trailing tags, for isTruncated.
    UINT visibleTextLength() const;

    std::wstring m_text;
    LOGFONTW m_font {};
    ZanUINodeSprite* m_sprite = nullptr;
    ZanUITexture* m_texture = nullptr;
    bool m_markupEnabled = false;
    COLORREF m_textColour = 0;
    COLORREF m_shadowColour = 0xFFFFFF;
    LONG m_shadowDx = 0;
    LONG m_shadowDy = 0;
    bool m_backgroundRendering = true;
    bool m_releaseWhenSuspended = true;
    UINT m_maxLines = 0;
    int m_ellipsisMode = kEllipsisNone;
    int m_lineMode = kLineSingle;
    int m_textAlignment = kTextLeft;
    std::vector<TextRun> m_runs;
    int m_scrollState = 0;
    bool m_scrollActive = false;
    DWORD m_scrollStateTime = 0;
    DWORD m_lastFrameTime = 0;
    std::atomic<int> m_runningRenders { 0 };
    std::atomic<int> m_queuedRenders { 0 };
    // The manager the renders went to; release takes them off it.
    RefPtr<IBackgroundMgr> m_jobManager;
    mutable CRITICAL_SECTION m_lock;

    Rendered m_rendered;
    // The suspension flag as the render job reads it.
    std::atomic<bool> m_suspended { false };
    std::atomic<UINT> m_layoutCount { 0 };
    std::atomic<UINT> m_renderCount { 0 };
    bool m_keepPixels = false;
    std::vector<WORD> m_keptPixels;
    UINT m_keptWidth = 0;
    UINT m_keptHeight = 0;
};
