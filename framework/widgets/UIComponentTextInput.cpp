/*
 * Runs an editable text field that draws its text with GDI into one shared bitmap and shows each
 * visible row as a textured sprite. Input handlers edit m_text through insertText and deleteRange,
 * which run relayout to find the line spans again and then setSelection, which scrolls, places the
 * caret and calls refreshLines. Row slots form a ring starting at m_ringStart, so a scroll by one
 * line repaints one slot instead of all. A change of size, font, mask or mode follows the same
 * order: layoutLines, markAllDirty, then setSelection, because layoutLines resets the scroll
 * position and only setSelection brings the caret back into view.
 */
#include "framework/widgets/UIComponentTextInput.h"

#include "framework/host/SoftKeyBar.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUISineEffect.h"
#include "framework/ui/ZanUITexture.h"

#include <algorithm>
#include <cstring>

namespace {

// Sizes, colours and alpha are 16.16 fixed point, so a shift right by 16 gives whole pixels.
constexpr LONG kOne = 0x10000;
constexpr LONG kCaretAlpha = 0xCCCC; // 0.8
constexpr LONG kBlinkSettleValue = 0x6667; // 0.4
constexpr LONG kBlinkPeriod = 1000;
constexpr int kCaretWidth = 3;
// How far past the window of a single-line field a drag outside its left or right edge puts the
// caret, which makes ensureVisible scroll.
constexpr int kDragScrollCharacters = 5;

// Characters at which a line may end and which layoutLines skips between two lines. They belong to
// no line's count when they cause the break.
bool isBreak(wchar_t c) { return c == L' ' || c == L'\r' || c == L'\n'; }

// Turns a 16.16 channel into 0..255: 0x10000 gives 255 and 0x8000 gives 127. The 64-bit product
// keeps large inputs from overflowing, but the mask wraps rather than clamps, so 2.0 becomes 510
// and then 254.
BYTE channelOf(LONG value) { return static_cast<BYTE>((static_cast<std::int64_t>(value) * 255 >> 16) & 0xFF); }

} // namespace

// The order matters. The device context must exist before setFont selects a font into it, and a
// row slot must exist before setText lays out and draws.
UIComponentTextInput::UIComponentTextInput(ZanUIDisplay* display, ZanUIEffectManager* effectManager,
    ZanUIInputManager* inputManager, SoftKeyBar* softKeyBar, const std::wstring& text)
    : UIFocusableComponent(display)
    , m_effectManager(effectManager)
    , m_inputManager(inputManager)
    , m_softKeyBar(softKeyBar)
{
    m_caretSprite = new ZanUINodeSprite(display, nullptr);
    m_caretSprite->setCornerColours(0, 0, 0, kOne);
    m_caretSprite->setAlignment(kAlignLeft | kAlignTop);
    // One layer above the rows, so the caret is not covered by the text; setLayer keeps the same
    // distance.
    m_caretSprite->setLayer(getLayer() + 1);
    m_caretSprite->clearFlags(kFlagVisible, false);
    addChild(m_caretSprite);
    if (m_effectManager != nullptr) {
        auto* effect = new ZanUISineEffect(
            new ZanUIEffectCallback<UIComponentTextInput>(this, &UIComponentTextInput::onCaretBlink),
            m_effectManager->getTime());
        effect->setupSingle(kCaretAlpha, kBlinkPeriod, 0, 0);
        // The effect rests until restartCaret resumes it, and deactivate pauses it again.
        effect->pause();
        // Without a registered effect the field still works with a steady caret, which is why each
        // later use of m_caretEffect tests for null.
        if (FAILED(m_effectManager->add(effect, &m_caretEffect))) m_caretEffect = nullptr;
    }
    m_dc = CreateCompatibleDC(nullptr);
    // Glyphs are drawn without a background box, so text drawn over the white selection block
    // leaves the block intact around it.
    SetBkMode(m_dc, TRANSPARENT);
    SetTextAlign(m_dc, TA_TOP | TA_LEFT);
    m_whiteBrush = CreateSolidBrush(0xFFFFFF);
    setVisibleLineCount(1);
    setFont(30 * kOne, std::wstring(), false, false, false, false);
    setText(text);
    // Registered last, so that input finds the device context, the slots and the text in place.
    if (m_inputManager != nullptr)
        m_inputManager->addListener(this,
            ZanUIInputManager::kMaskKeys | ZanUIInputManager::kMaskTouch | ZanUIInputManager::kMaskCharacters);
}

UIComponentTextInput::~UIComponentTextInput() = default;

// Undoes the constructor. Input and the blink effect are cut off first, then the GDI objects go,
// then the rows, and the base class comes last.
void UIComponentTextInput::release()
{
    if (m_inputManager != nullptr) m_inputManager->removeListener(this);
    if (m_caretEffect != nullptr) m_caretEffect->stop();
    m_caretEffect = nullptr;
    // The caret sprite goes with the other children.
    m_caretSprite = nullptr;
    // Dropped before clearFocus below, so that a deactivate running from there on reports nothing
    // to the listener.
    m_listener = nullptr;
    if (m_dc != nullptr) {
        // GDI objects must not be deleted while selected into a device context, so the original
        // bitmap and font go back in before the context and our own objects are deleted.
        if (m_previousBitmap != nullptr) SelectObject(m_dc, m_previousBitmap);
        if (m_previousFont != nullptr) SelectObject(m_dc, m_previousFont);
        DeleteDC(m_dc);
        m_dc = nullptr;
    }
    if (m_font != nullptr) DeleteObject(m_font);
    if (m_whiteBrush != nullptr) DeleteObject(m_whiteBrush);
    if (m_lineBitmap != nullptr) DeleteObject(m_lineBitmap);
    m_font = nullptr;
    m_whiteBrush = nullptr;
    m_lineBitmap = nullptr;
    for (TextInputLineSlot& slot : m_slots) {
        releaseSlot(slot);
        removeChild(slot.sprite, true);
    }
    m_slots.clear();
    m_lines.clear();
    clearFocus();
    UIFocusableComponent::release();
}

// Empties a row but keeps its sprite for reuse. The sprite lets go of the texture before the slot
// releases its own reference. Calling it on an empty slot does no harm, and the dirty flag is left
// alone.
void UIComponentTextInput::releaseSlot(TextInputLineSlot& slot)
{
    if (slot.sprite != nullptr) {
        slot.sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
        slot.sprite->clearFlags(kFlagVisible, false);
    }
    if (slot.texture != nullptr) slot.texture->release();
    slot.texture = nullptr;
}

// Maps a row counted from the top to its slot in the ring. With 3 rows and m_ringStart at 2, row 0
// is slot 2 and row 1 is slot 0. An index outside the visible rows gives null.
ZanUINodeSprite* UIComponentTextInput::getLineSprite(int visibleIndex) const
{
    if (visibleIndex < 0 || visibleIndex >= m_visibleLineCount) return nullptr;
    return m_slots[static_cast<std::size_t>((m_ringStart + visibleIndex) % m_visibleLineCount)].sprite;
}

void UIComponentTextInput::setLayer(UINT layer)
{
    for (TextInputLineSlot& slot : m_slots) slot.sprite->setLayer(layer);
    if (m_caretSprite != nullptr) m_caretSprite->setLayer(layer + 1);
    UIFocusableComponent::setLayer(layer);
    markDirty();
}

// The old size is compared before the base class takes the new one, so the row count has to be
// worked out from the height argument. At 100 pixels and a line height of 30 that is 3 rows; a
// partial row is not shown. Only the width affects the shared bitmap, whose height follows the
// font.
void UIComponentTextInput::setSize(LONG width, LONG height)
{
    if (width != getWidth()) m_lineBitmapInvalid = true;
    if (m_multiLine && height != getHeight())
        setVisibleLineCount(m_lineHeight >= 1 ? (height >> 16) / m_lineHeight : 0);
    UIFocusableComponent::setSize(width, height);
    layoutLines();
    markAllDirty();
    // Passing the selection to itself is not idle: it clamps the positions, scrolls to the caret,
    // places it and draws the dirty rows.
    setSelection(m_anchor, m_caret);
}

void UIComponentTextInput::setAlignment(UINT flags)
{
    UIFocusableComponent::setAlignment(flags);
    if (m_caretSprite != nullptr) m_caretSprite->setAlignment(flags);
    for (TextInputLineSlot& slot : m_slots) slot.sprite->setAlignment(flags);
}

// The colour is baked into the row pixels by tint, so a change means drawing the rows again,
// unlike alpha, which is set on the sprites.
void UIComponentTextInput::setColour(LONG red, LONG green, LONG blue)
{
    UIFocusableComponent::setColour(red, green, blue);
    m_textColour = RGB(channelOf(red), channelOf(green), channelOf(blue));
    markAllDirty();
    refreshLines();
}

void UIComponentTextInput::setAlpha(LONG alpha)
{
    m_alpha = alpha;
    applyAlpha();
}

// An inactive field is shown at 0.6 of its own alpha, so 0x10000 becomes 39321. m_alpha itself
// stays unscaled and can be applied again at each change of focus. The caret's alpha is
// overwritten too, until restartCaret or the blink sets it again.
void UIComponentTextInput::applyAlpha()
{
    LONG alpha = isActive() ? m_alpha : static_cast<LONG>(0.6 * m_alpha);
    for (TextInputLineSlot& slot : m_slots) slot.sprite->setAlpha(alpha);
    if (m_caretSprite != nullptr) m_caretSprite->setAlpha(alpha);
}

void UIComponentTextInput::activate()
{
    UIFocusableComponent::activate();
    if (m_caretSprite != nullptr) m_caretSprite->setFlags(kFlagVisible, false);
    restartCaret();
    applyAlpha();
    if (m_listener != nullptr) m_listener->onFocusGained(this);
    // Selects the whole text, with the caret at its end, so that typing replaces it. It also
    // restarts the caret, which sets back the caret alpha that applyAlpha has just replaced.
    setSelection(0, -1);
    if (m_softKeyBar != nullptr) {
        // The state pushed here is taken off again by popState in deactivate, so the two calls
        // must stay paired.
        m_softKeyBar->pushState();
        m_softKeyBar->setShowSipButton(true);
    }
    // Starts the grace period during which onTouch ignores touches, so the tap that gave the field
    // its focus does not undo the selection of the whole text.
    m_activationTick = GetTickCount();
}

void UIComponentTextInput::deactivate()
{
    UIFocusableComponent::deactivate();
    m_selecting = false;
    if (m_caretSprite != nullptr) m_caretSprite->clearFlags(kFlagVisible, false);
    if (m_caretEffect != nullptr) m_caretEffect->pause();
    applyAlpha();
    if (m_listener != nullptr) m_listener->onFocusLost(this);
    // A negative anchor collapses the selection onto the caret, which stays where it was.
    setSelection(-1, 0);
    if (m_softKeyBar != nullptr) m_softKeyBar->popState();
}

// Replaces the whole text without telling the listener; onTextChanged comes from changed(), which
// the key and character handlers call. An active field ends up with everything selected, an
// inactive one with the caret at the start.
void UIComponentTextInput::setText(const std::wstring& text)
{
    m_text = text;
    layoutLines();
    markAllDirty();
    if (isActive())
        setSelection(0, -1);
    else
        setSelection(0, 0);
}

// Height of all laid-out lines, not just the visible ones, in 16.16: 4 lines of 30 pixels give 120
// * 0x10000. It is 0 when there are no lines.
LONG UIComponentTextInput::getTextHeight() const
{
    return static_cast<LONG>(m_lineHeight * static_cast<LONG>(m_lines.size())) * kOne;
}

void UIComponentTextInput::setFont(
    LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut)
{
    // The size becomes whole pixels from 0 to 1024. At 0 no font is made, and layoutLines then
    // produces no lines.
    int pixels = std::clamp<LONG>(size / kOne, 0, 1024);
    // The shared bitmap is exactly one line high, so a new line height makes it useless and
    // changes how many rows fit. m_lineHeight still holds the old value here, hence the use of
    // pixels.
    if (pixels != m_lineHeight) {
        m_lineBitmapInvalid = true;
        if (m_multiLine) setVisibleLineCount(pixels >= 1 ? (getHeight() >> 16) / pixels : 0);
    }
    if (m_font != nullptr) {
        // The font must leave the device context before it can be deleted.
        SelectObject(m_dc, m_previousFont);
        DeleteObject(m_font);
        m_font = nullptr;
        m_previousFont = nullptr;
    }
    m_lineHeight = pixels;
    if (pixels > 0) {
        LOGFONTW logFont {};
        // A positive lfHeight asks GDI for a cell height rather than a character height, which
        // lets the same number serve as the distance between rows.
        logFont.lfHeight = pixels;
        logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        logFont.lfItalic = italic ? 1 : 0;
        logFont.lfUnderline = underline ? 1 : 0;
        logFont.lfStrikeOut = strikeOut ? 1 : 0;
        logFont.lfCharSet = DEFAULT_CHARSET;
        // Cut to 31 characters, because LF_FACESIZE is 32 and the zero left by the initialiser of
        // logFont must stay as the terminator.
        std::wstring name = face.empty() ? std::wstring(L"Tahoma") : face.substr(0, LF_FACESIZE - 1);
        std::copy(name.begin(), name.end(), logFont.lfFaceName);
        m_font = CreateFontIndirectW(&logFont);
        if (m_font != nullptr) m_previousFont = SelectObject(m_dc, m_font);
    }
    if (m_caretSprite != nullptr) m_caretSprite->setSize(kCaretWidth * kOne, pixels * kOne);
    layoutLines();
    markAllDirty();
    setSelection(m_anchor, m_caret);
}

void UIComponentTextInput::setCaretColour(LONG red, LONG green, LONG blue)
{
    if (m_caretSprite != nullptr) m_caretSprite->setCornerColours(red, green, blue, kOne);
}

void UIComponentTextInput::setSelectionColour(LONG red, LONG green, LONG blue)
{
    m_selectionColour = RGB(channelOf(red), channelOf(green), channelOf(blue));
    markAllDirty();
    refreshLines();
}

// A limit of 0 or less means no limit. Longer text loses its end, and deleteRange leaves the caret
// at the cut: a limit of 5 on 8 characters removes positions 5 to 7 and puts the caret at 5.
void UIComponentTextInput::setMaxLength(int length)
{
    m_maxLength = length;
    if (length > 0 && length < getTextLength()) {
        bool beyond = m_anchor > length || m_caret > length;
        deleteRange(length, getTextLength());
        if (beyond) setCaret(length);
    }
}

void UIComponentTextInput::setMultiLine(bool on)
{
    m_multiLine = on;
    setVisibleLineCount(on && m_lineHeight >= 1 ? (getHeight() >> 16) / m_lineHeight : 1);
    layoutLines();
    markAllDirty();
    setSelection(m_anchor, m_caret);
}

// A mask of 0 shows the real text. The mask has its own width, so line breaks and caret positions
// have to be measured again; m_text does not change.
void UIComponentTextInput::setMaskChar(WCHAR character)
{
    m_maskChar = character;
    layoutLines();
    markAllDirty();
    setSelection(m_anchor, m_caret);
}

void UIComponentTextInput::setCaret(int position)
{
    setSelection(position, position);
}

void UIComponentTextInput::getSelection(int* anchor, int* caret) const
{
    if (anchor != nullptr) *anchor = m_anchor;
    if (caret != nullptr) *caret = m_caret;
}

// Central step after each change to text, layout or caret. A negative anchor means collapse to the
// present caret, a negative caret means the end of the text: on "hello", (0, -1) gives 0 and 5.
// Layout must be current when it runs, since scrolling and caret placement read m_lines.
void UIComponentTextInput::setSelection(int anchor, int caret)
{
    int length = getTextLength();
    if (anchor < 0) {
        anchor = m_caret;
        caret = m_caret;
    } else if (caret < 0) {
        caret = length;
    }
    anchor = std::clamp(anchor, 0, length);
    caret = std::clamp(caret, 0, length);
    // Both the old and the new range are marked, so rows that lose their highlight are repainted
    // as well as those that gain it. This has to happen before m_anchor and m_caret are
    // overwritten.
    markRangeDirty(m_anchor, m_caret);
    markRangeDirty(anchor, caret);
    // A drag scrolls with the caret only.
    if (!m_selecting) ensureVisible(anchor);
    // The caret comes after the anchor, so when both do not fit in the view the caret is the one
    // that stays visible.
    ensureVisible(caret);
    m_anchor = anchor;
    m_caret = caret;
    // Must follow the scrolling, since the caret's y is counted from m_firstVisibleLine.
    placeCaret();
    if (isActive()) restartCaret();
    refreshLines();
}

// Lets through backspace, carriage return and characters from 32 up, except 127. A tab or a lone
// line feed is refused; onChar adds the line feed itself after a carriage return.
bool UIComponentTextInput::isAcceptedChar(WCHAR character)
{
    return character == 8 || character == 13 || (character >= 32 && character != 127);
}

// Text as drawn and measured. Masking keeps the number of characters, so positions in m_text and
// in the shown run stay equal. Out-of-range arguments are cut to the text.
std::wstring UIComponentTextInput::shown(int start, int count) const
{
    start = std::clamp(start, 0, getTextLength());
    count = std::clamp(count, 0, getTextLength() - start);
    if (m_maskChar != 0) return std::wstring(static_cast<std::size_t>(count), m_maskChar);
    return m_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// Width in pixels of a run in the current font, 0 for an empty run or a failed measurement. With
// no pointer for the fitting count, GDI ignores the maximum extent and measures the whole run.
int UIComponentTextInput::textWidth(int start, int count) const
{
    if (count <= 0 || m_dc == nullptr) return 0;
    std::wstring run = shown(start, count);
    SIZE size {};
    if (!GetTextExtentExPointW(m_dc, run.c_str(), static_cast<int>(run.size()), 0, nullptr, nullptr, &size)) return 0;
    return size.cx;
}

// Number of leading characters that fit in the width. A failed measurement also gives 0;
// layoutLines copes with that by taking at least one character.
int UIComponentTextInput::fitCount(int start, int count, int width) const
{
    if (count <= 0 || m_dc == nullptr) return 0;
    std::wstring run = shown(start, count);
    int fit = 0;
    if (!GetTextExtentExPointW(
            m_dc, run.c_str(), static_cast<int>(run.size()), std::max(width, 0), &fit, nullptr, nullptr))
        return 0;
    return fit;
}

// Returns how many characters the line starting at start holds, not counting the character that
// breaks it. Without wrap that is simply what fits.
int UIComponentTextInput::breakLine(int start, int width, bool wrap) const
{
    int rest = getTextLength() - start;
    int count = fitCount(start, rest, width);
    if (wrap) {
        for (int i = 0; i < count; ++i)
            if (m_text[static_cast<std::size_t>(start + i)] == L'\r'
                || m_text[static_cast<std::size_t>(start + i)] == L'\n')
                return i;
        // The text goes on past this line, so back up to the last space. For "hello world" with
        // room for 8 characters, the space at position 5 gives a count of 5. With no space to be
        // found, the word is split where the room ends.
        if (count < rest) {
            for (int i = count; i > 0; --i)
                if (m_text[static_cast<std::size_t>(start + i - 1)] == L' ') {
                    count = i - 1;
                    break;
                }
        }
    }
    return count;
}

// Rebuilds the spans from the start of the text and scrolls back to the top, so callers follow it
// with setSelection. Without a usable size or font there are no lines at all, which the other
// methods must accept; an empty text in a usable field still gets one empty line. "ab\r\n" in a
// multi-line field gives the spans 0+2 and 4+0.
void UIComponentTextInput::layoutLines()
{
    m_lines.clear();
    m_firstVisibleLine = 0;
    int width = widthPixels();
    if (m_lineHeight <= 0 || width <= 0 || (getHeight() >> 16) <= 0) return;
    int length = getTextLength();
    int position = 0;
    while (true) {
        int count = breakLine(position, width, m_multiLine);
        // A field narrower than one character still moves on: each line takes at least one.
        if (count == 0 && position < length && !(m_multiLine && isBreak(m_text[static_cast<std::size_t>(position)])))
            count = 1;
        m_lines.push_back(TextInputLine { position, count });
        if (!m_multiLine) break;
        position += count;
        if (position >= length) break;
        wchar_t breaking = m_text[static_cast<std::size_t>(position)];
        // A word broken for want of room has no breaking character after it.
        if (!isBreak(breaking)) continue;
        // A carriage return with its line feed counts as one break, otherwise the line feed would
        // start an extra empty line.
        bool pair = breaking == L'\r' && position + 1 < length && m_text[static_cast<std::size_t>(position + 1)] == L'\n';
        position += pair ? 2 : 1;
        if (position >= length) {
            // After a final line break the caret has an empty line to stand in.
            if (breaking != L' ') m_lines.push_back(TextInputLine { length, 0 });
            break;
        }
    }
}

// Layout after an edit. Unlike layoutLines it keeps the scroll position, so the view does not jump
// back to the start with each character typed. Callers go on to setSelection, which adjusts the
// view to the caret.
void UIComponentTextInput::relayout()
{
    if (!m_multiLine) {
        // The window stays where it was, moved back only if the text has become shorter than its
        // start. An empty text leaves no line at all, and refreshLines then hides the row.
        int start = m_lines.empty() ? 0 : std::min(m_lines.front().start, getTextLength());
        m_lines.clear();
        if (!m_text.empty() && m_lineHeight > 0 && widthPixels() > 0)
            m_lines.push_back(TextInputLine { start, breakLine(start, widthPixels(), false) });
        if (!m_slots.empty()) m_slots[static_cast<std::size_t>(m_ringStart)].dirty = true;
        return;
    }
    std::vector<TextInputLine> previous = m_lines;
    int first = m_firstVisibleLine;
    layoutLines();
    // Deleting lines can leave the old first row past the end. If the clamp moves it, each row
    // stands for another line and is marked dirty below.
    m_firstVisibleLine = std::clamp(first, 0, std::max(static_cast<int>(m_lines.size()) - 1, 0));
    for (int i = 0; i < m_visibleLineCount; ++i) {
        auto line = static_cast<std::size_t>(m_firstVisibleLine + i);
        bool same = m_firstVisibleLine == first && line < previous.size() && line < m_lines.size()
            && previous[line] == m_lines[line];
        // Rows that were blank before and stay blank need no work.
        bool bothGone = line >= previous.size() && line >= m_lines.size() && m_firstVisibleLine == first;
        if (!same && !bothGone) m_slots[static_cast<std::size_t>((m_ringStart + i) % m_visibleLineCount)].dirty = true;
    }
}

// Finds the last line starting at or before the position, so a skipped space or line break belongs
// to the line before it. The result can be one past the last line: when "ab " wraps after the b,
// position 3 lies beyond the span 0+2 and yields 1. Callers must test it before indexing m_lines.
int UIComponentTextInput::lineOfPosition(int position) const
{
    if (m_lines.empty()) return 0;
    int found = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].start <= position) found = static_cast<int>(i);
    const TextInputLine& line = m_lines[static_cast<std::size_t>(found)];
    if (found == static_cast<int>(m_lines.size()) - 1 && position > line.start + line.count) return found + 1;
    return found;
}

// Gives the offset within the line of the character edge nearest to x. With edges at 10 and 20, x
// = 13 gives 1 and x = 15 gives 2, as a tie goes right. Whole prefixes are measured, as in
// placeCaret, so a tap and the caret agree on where the edges are.
int UIComponentTextInput::charIndexAtX(const TextInputLine& line, int x) const
{
    int previous = 0;
    for (int i = 0; i < line.count; ++i) {
        int edge = textWidth(line.start, i + 1);
        if (x < edge) return x - previous < edge - x ? i : i + 1;
        previous = edge;
    }
    return line.count;
}

// Moves the view by one line by turning the ring. With 3 slots and m_ringStart at 0, scrolling
// down turns the order into 1, 2, 0 and only slot 0 needs new content; the others just change
// position. It does not check the ends of the text, which is left to ensureVisible.
void UIComponentTextInput::scrollLines(bool down)
{
    int count = m_visibleLineCount;
    if (count <= 0) return;
    if (down) {
        m_slots[static_cast<std::size_t>(m_ringStart)].dirty = true;
        m_ringStart = (m_ringStart + 1) % count;
        ++m_firstVisibleLine;
    } else {
        // Adding count first keeps the remainder from going negative when m_ringStart is 0.
        m_ringStart = (m_ringStart + count - 1) % count;
        m_slots[static_cast<std::size_t>(m_ringStart)].dirty = true;
        --m_firstVisibleLine;
    }
    for (int i = 0; i < count; ++i) {
        ZanUINodeSprite* sprite = m_slots[static_cast<std::size_t>((m_ringStart + i) % count)].sprite;
        sprite->setPosition(0, m_lineHeight * i * kOne, 0);
    }
}

// Fits the number of row slots to count, reusing those that exist. The ring goes back to slot 0,
// because its order would no longer hold with a different size. Callers still have to lay out the
// lines and restore the selection.
void UIComponentTextInput::setVisibleLineCount(int count)
{
    count = std::max(count, 0);
    m_ringStart = 0;
    m_firstVisibleLine = 0;
    for (std::size_t i = static_cast<std::size_t>(count); i < m_slots.size(); ++i) {
        // The slot holds the texture and the parent holds the sprite, so both must be let go
        // before the vector shrinks.
        releaseSlot(m_slots[i]);
        removeChild(m_slots[i].sprite, true);
    }
    if (m_slots.size() > static_cast<std::size_t>(count)) m_slots.resize(static_cast<std::size_t>(count));
    while (m_slots.size() < static_cast<std::size_t>(count)) {
        TextInputLineSlot slot;
        slot.sprite = new ZanUINodeSprite(getDisplay(), nullptr);
        slot.sprite->setAlignment(kAlignLeft | kAlignTop);
        slot.sprite->setLayer(getLayer());
        slot.sprite->setDrawUntextured(false);
        // New rows stay hidden until renderLine gives them a texture.
        slot.sprite->clearFlags(kFlagVisible, false);
        addChild(slot.sprite);
        m_slots.push_back(slot);
    }
    m_visibleLineCount = count;
    applyAlpha();
    markAllDirty();
}

void UIComponentTextInput::markAllDirty()
{
    for (TextInputLineSlot& slot : m_slots) slot.dirty = true;
}

// Marks visible rows that touch the range, both ends included, so an empty range still marks the
// row the caret stands in. The ends may come in either order.
void UIComponentTextInput::markRangeDirty(int from, int to)
{
    if (from > to) std::swap(from, to);
    for (int i = 0; i < m_visibleLineCount; ++i) {
        auto index = static_cast<std::size_t>(m_firstVisibleLine + i);
        if (index >= m_lines.size()) break;
        const TextInputLine& line = m_lines[index];
        if (line.start <= to && line.start + line.count >= from)
            m_slots[static_cast<std::size_t>((m_ringStart + i) % m_visibleLineCount)].dirty = true;
    }
}

// Scrolls just enough to show the position. A multi-line field turns the ring line by line; a
// single-line field moves the start of its only span, which acts as a window on the text.
void UIComponentTextInput::ensureVisible(int position)
{
    if (m_multiLine) {
        if (m_visibleLineCount <= 0) return;
        int line = lineOfPosition(position);
        while (line < m_firstVisibleLine) scrollLines(false);
        while (line >= m_firstVisibleLine + m_visibleLineCount) scrollLines(true);
        return;
    }
    if (m_lines.empty()) return;
    TextInputLine& window = m_lines.front();
    TextInputLine before = window;
    int width = widthPixels();
    int length = getTextLength();
    if (position > window.start + window.count) {
        // Moves the window right until the position lies within the first two thirds of the width,
        // leaving room to type on, or until the end of the text is in view. At 300 pixels the
        // caret ends up left of 200.
        while (window.start + window.count < length && textWidth(window.start, position - window.start) >= width * 2 / 3
            && window.start < position) {
            ++window.start;
            window.count = breakLine(window.start, width, false);
        }
    } else if (position <= window.start) {
        // Going left, the window starts at the position and then backs up while the text before it
        // stays under a third of the width, so some context shows before the caret.
        window.start = position;
        while (window.start > 0 && textWidth(window.start - 1, position - window.start + 1) < width / 3) --window.start;
    }
    window.count = breakLine(window.start, width, false);
    if (!(window == before) && !m_slots.empty()) m_slots[static_cast<std::size_t>(m_ringStart)].dirty = true;
}

// Turns the caret position into pixels. With an empty text there may be no line, and x then stays
// 0.
void UIComponentTextInput::placeCaret()
{
    int line = lineOfPosition(m_caret);
    int x = 0;
    if (line < static_cast<int>(m_lines.size())) {
        const TextInputLine& record = m_lines[static_cast<std::size_t>(line)];
        x = textWidth(record.start, std::clamp(m_caret, record.start, record.start + record.count) - record.start);
    }
    // Kept before the alignment shift, since moveCaretVertically passes it to charIndexAtX, which
    // measures from the left end of the line.
    m_preferredCaretX = x;
    int y = (line - m_firstVisibleLine) * m_lineHeight;
    // The caret sprite shares the field's alignment, so x is counted from the centre or the right
    // edge. In a field 200 pixels wide, x = 50 becomes -50 when centred and -150 when
    // right-aligned.
    if ((getAlignment() & kAlignCentre) != 0) x -= widthPixels() / 2;
    if ((getAlignment() & kAlignRight) != 0) x -= widthPixels();
    if (m_caretSprite != nullptr) m_caretSprite->setPosition(x * kOne, y * kOne, 0);
}

// Makes sure the bitmap shared by all rows exists and has the present size. It is kept between
// calls; after a failure the next call tries again.
bool UIComponentTextInput::makeLineBitmap()
{
    if (m_lineBitmap != nullptr && !m_lineBitmapInvalid) return true;
    if (m_lineBitmap != nullptr) {
        // The bitmap can be deleted only after it has left the device context.
        SelectObject(m_dc, m_previousBitmap);
        DeleteObject(m_lineBitmap);
        m_lineBitmap = nullptr;
        m_lineBits = nullptr;
    }
    if (widthPixels() <= 0 || m_lineHeight <= 0 || m_dc == nullptr) return false;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = widthPixels();
    // A positive height makes the bitmap bottom-up, so m_lineBits begins with the lowest scan
    // line. Code that writes single rows would have to allow for this.
    info.bmiHeader.biHeight = m_lineHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_lineBitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_lineBitmap == nullptr) return false;
    m_lineBits = static_cast<WORD*>(bits);
    m_lineBitmapWidth = widthPixels();
    m_previousBitmap = SelectObject(m_dc, m_lineBitmap);
    m_lineBitmapInvalid = false;
    return true;
}

// Draws only the dirty rows and hides those past the last line. If there is no bitmap yet, it
// leaves before touching the flags, so the rows are still drawn once one can be made.
void UIComponentTextInput::refreshLines()
{
    if (m_visibleLineCount <= 0 || !makeLineBitmap()) return;
    for (int i = 0; i < m_visibleLineCount; ++i) {
        TextInputLineSlot& slot = m_slots[static_cast<std::size_t>((m_ringStart + i) % m_visibleLineCount)];
        if (!slot.dirty) continue;
        slot.dirty = false;
        int line = m_firstVisibleLine + i;
        if (line < static_cast<int>(m_lines.size()))
            renderLine(slot, line, m_lineHeight * i);
        else
            releaseSlot(slot);
    }
}

// Colours a strip after GDI has drawn it in black and white. The pixel is rewritten with five bits
// each for red, green and blue above bit 0, and bit 0 keeps what GDI left there. For pure red a
// white pixel, 0x7FFF, becomes 0xF801 and a black one 0xF800, so the shape survives in that bit.
void UIComponentTextInput::tint(int x, int width, COLORREF colour)
{
    // Rows of a DIB are padded to four bytes, that is to an even number of 16-bit pixels: a width
    // of 101 has a stride of 102.
    int stride = (m_lineBitmapWidth + 1) & ~1;
    WORD pixel = static_cast<WORD>((GetRValue(colour) * 31 / 255) << 11 | (GetGValue(colour) * 31 / 255) << 6
        | (GetBValue(colour) * 31 / 255) << 1);
    // Text can be wider than the field, so the strip is cut to the bitmap to keep the writes
    // inside each row.
    int left = std::max(x, 0);
    int right = std::min(x + width, m_lineBitmapWidth);
    for (int row = 0; row < m_lineHeight; ++row)
        for (int column = left; column < right; ++column) {
            WORD& target = m_lineBits[static_cast<std::size_t>(row) * stride + column];
            target = static_cast<WORD>(pixel | (target & 1));
        }
}

void UIComponentTextInput::drawShown(int start, int count, int x)
{
    if (count <= 0) return;
    std::wstring run = shown(start, count);
    ExtTextOutW(m_dc, x, 0, 0, nullptr, run.c_str(), static_cast<UINT>(run.size()), nullptr);
}

// Draws one line into the shared bitmap and makes a texture from it. The old texture goes first,
// so if creating the new one fails the row stays hidden rather than showing old text. Each run is
// drawn in black and white and then tinted, so the bitmap must be cleared beforehand.
void UIComponentTextInput::renderLine(TextInputLineSlot& slot, int line, int y)
{
    releaseSlot(slot);
    int stride = (m_lineBitmapWidth + 1) & ~1;
    std::memset(m_lineBits, 0, static_cast<std::size_t>(stride) * m_lineHeight * sizeof(WORD));
    const TextInputLine& record = m_lines[static_cast<std::size_t>(line)];
    int lineEnd = record.start + record.count;
    int selectionStart = std::min(m_anchor, m_caret);
    int selectionEnd = std::max(m_anchor, m_caret);
    // The selection cut to this line: a line from 10 to 20 with a selection from 5 to 14 gives 10
    // and 14.
    int s = std::clamp(selectionStart, record.start, lineEnd);
    int e = std::clamp(selectionEnd, record.start, lineEnd);
    // An empty line inside the selection has nothing to highlight by width, so it is let through
    // here and gets the one-space block below.
    bool selected = s < e || (record.count == 0 && selectionStart <= record.start && selectionEnd > record.start);
    if (selected) {
        int x0 = selectionStart <= record.start ? 0 : textWidth(record.start, s - record.start);
        int x1 = textWidth(record.start, e - record.start);
        // A selection that goes on past the line shows one space more.
        if (selectionEnd > lineEnd) {
            SIZE space {};
            GetTextExtentExPointW(m_dc, L" ", 1, 0, nullptr, nullptr, &space);
            x1 += space.cx;
        }
        RECT block { x0, 0, x1 + 1, m_lineHeight + 1 };
        FillRect(m_dc, &block, m_whiteBrush);
        // Black text on the white block is the reverse of normal text: after the tint, bit 0 is
        // set around the letters and clear inside them.
        SetTextColor(m_dc, 0);
        drawShown(s, e - s, x0);
        tint(x0, x1 - x0, m_selectionColour);
    }
    SetTextColor(m_dc, 0xFFFFFF);
    if (selected) {
        drawShown(record.start, s - record.start, 0);
        tint(0, textWidth(record.start, s - record.start), m_textColour);
        // The text after the selection starts at the width of everything before it, without the
        // extra space that the highlight may have.
        int afterX = textWidth(record.start, e - record.start);
        drawShown(e, lineEnd - e, afterX);
        tint(afterX, textWidth(e, lineEnd - e), m_textColour);
    } else {
        drawShown(record.start, record.count, 0);
        tint(0, textWidth(record.start, record.count), m_textColour);
    }
    ++m_lineRenders;
    ZanUITexture* texture = nullptr;
    if (FAILED(getDisplay()->createTextureFromDib(
            m_lineBits, static_cast<UINT>(m_lineBitmapWidth), static_cast<UINT>(m_lineHeight), &texture)))
        return;
    slot.texture = texture;
    slot.sprite->setSize(m_lineBitmapWidth * kOne, m_lineHeight * kOne);
    slot.sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    slot.sprite->setPosition(0, y * kOne, 0);
    slot.sprite->setFlags(kFlagVisible, false);
}

// Inserts at the caret and moves it behind the new text. It neither removes a selection nor checks
// the length limit; onChar does both first. The spans must be rebuilt before the caret is set.
void UIComponentTextInput::insertText(const std::wstring& text)
{
    m_text.insert(static_cast<std::size_t>(m_caret), text);
    int caret = m_caret + static_cast<int>(text.size());
    relayout();
    setSelection(caret, caret);
}

// Takes the ends in either order and cuts them to the text, so an anchor behind the caret works
// too. An empty range changes nothing; otherwise the caret ends at the lower end.
void UIComponentTextInput::deleteRange(int from, int to)
{
    int low = std::clamp(std::min(from, to), 0, getTextLength());
    int high = std::clamp(std::max(from, to), 0, getTextLength());
    if (low >= high) return;
    m_text.erase(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low));
    relayout();
    setSelection(low, low);
}

void UIComponentTextInput::changed()
{
    refreshLines();
    if (m_listener != nullptr) m_listener->onTextChanged(this);
}

void UIComponentTextInput::onChar(WCHAR character, bool* handled)
{
    if (!isActive()) return;
    // An active field claims each character, even those it goes on to refuse, so they do not act
    // elsewhere.
    if (handled != nullptr) *handled = true;
    // Enter in a single-line field is reported and leaves the text alone.
    if (character == 13 && !m_multiLine) {
        if (m_listener != nullptr) m_listener->onEnter(this);
        return;
    }
    if (!isAcceptedChar(character) || (m_listener != nullptr && !m_listener->acceptChar(this, character))) return;
    bool hasSelection = m_anchor != m_caret;
    if (character == 8) {
        // A selection is removed as a whole; otherwise the character before the caret goes. At the
        // start of the text nothing changes, so the listener is not told.
        if (hasSelection)
            deleteRange(m_anchor, m_caret);
        else if (m_caret > 0)
            deleteRange(m_caret - 1, m_caret);
        else
            return;
    } else if (character == 13) {
        if (hasSelection) deleteRange(m_anchor, m_caret);
        // The break takes two characters, so room for both is needed: with a limit of 10 it still
        // goes in at length 8 but not at 9. The selection has gone by now and its room counts as
        // free.
        if (!(m_maxLength > 0 && getTextLength() >= m_maxLength - 1)) insertText(L"\r\n");
    } else {
        if (hasSelection) deleteRange(m_anchor, m_caret);
        if (!(m_maxLength > 0 && getTextLength() >= m_maxLength)) insertText(std::wstring(1, character));
    }
    changed();
}

// Goes to the neighbouring line at the character edge nearest to the caret's present x, dropping
// any selection. Returns false, with nothing changed, when there is no such line.
bool UIComponentTextInput::moveCaretVertically(bool up)
{
    int line = lineOfPosition(m_caret) + (up ? -1 : 1);
    if (line < 0 || line >= static_cast<int>(m_lines.size())) return false;
    const TextInputLine& record = m_lines[static_cast<std::size_t>(line)];
    int position = record.start + charIndexAtX(record, m_preferredCaretX);
    setSelection(position, position);
    return true;
}

// Handles key presses only while the field is active and visible. A key that has no effect, such
// as up in the first line without a selection, leaves handled untouched, so others can use it.
void UIComponentTextInput::onKey(UINT key, UINT state, bool* handled)
{
    if (!isActive() || !testFlags(kFlagVisible) || state != kKeyPressed) return;
    bool hasSelection = m_anchor != m_caret;
    bool used = false;
    switch (key) {
    case kKeyUp:
    case kKeyDown:
        if (!m_multiLine) break;
        if (moveCaretVertically(key == kKeyUp)) {
            used = true;
        } else if (hasSelection) {
            setSelection(-1, 0);
            used = true;
        }
        break;
    case kKeyLeft:
        // With a selection the step starts from the caret, not from the edge of the selection. At
        // position 0 the caret cannot move, but the key still clears the selection.
        if (m_caret > 0 || hasSelection) {
            int position = std::max(m_caret - 1, 0);
            setSelection(position, position);
            used = true;
        }
        break;
    case kKeyRight:
        if (m_caret < getTextLength() || hasSelection) {
            int position = std::min(m_caret + 1, getTextLength());
            setSelection(position, position);
            used = true;
        }
        break;
    case kKeyDelete:
        // Removes the selection, or the character after the caret, or at the end of the text the
        // one before it.
        if (hasSelection)
            deleteRange(m_anchor, m_caret);
        else if (m_caret < getTextLength())
            deleteRange(m_caret, m_caret + 1);
        else if (m_caret > 0)
            deleteRange(m_caret - 1, m_caret);
        changed();
        used = true;
        break;
    default:
        break;
    }
    if (used && handled != nullptr) *handled = true;
}

// Turns a screen point into a text position, also for points outside the field, which is how a
// drag scrolls. Points above the first line give 0 and points below the last give the end of the
// text.
int UIComponentTextInput::hitPosition(const POINT& point) const
{
    int x = toLocalX(point.x);
    int y = toLocalY(point.y);
    if (m_lineHeight <= 0 || m_lines.empty()) return 0;
    // Integer division rounds towards zero, so y = -5 would count as the first visible row. The
    // extra -1 makes it the line above, and dragging over the top edge scrolls up.
    int line = m_firstVisibleLine + (y >= 0 ? y / m_lineHeight : y / m_lineHeight - 1);
    if (line < 0) return 0;
    if (line >= static_cast<int>(m_lines.size())) return getTextLength();
    const TextInputLine& record = m_lines[static_cast<std::size_t>(line)];
    int end = record.start + record.count;
    // A single-line field aims a few characters before its window: with the window starting at 12
    // the result is 7, and ensureVisible moves the window there.
    if (x < 0) return m_multiLine ? record.start : std::max(record.start - kDragScrollCharacters, 0);
    if (x > textWidth(record.start, record.count))
        return m_multiLine ? end : std::min(end + kDragScrollCharacters, getTextLength());
    return record.start + charIndexAtX(record, x);
}

// Selects the word at the position with the spaces after it. In "one two", position 1 selects 0 to
// 4. From within spaces the start goes back to the word before them. Line breaks stop the search
// both ways.
void UIComponentTextInput::selectWord(int position)
{
    int length = getTextLength();
    int start = std::clamp(position, 0, length);
    while (start > 0 && m_text[static_cast<std::size_t>(start - 1)] == L' ') --start;
    while (start > 0 && !isBreak(m_text[static_cast<std::size_t>(start - 1)])) --start;
    int end = std::clamp(position, 0, length);
    while (end < length && !isBreak(m_text[static_cast<std::size_t>(end)])) ++end;
    while (end < length && m_text[static_cast<std::size_t>(end)] == L' ') ++end;
    setSelection(start, end);
}

// A press sets both ends of the selection, and dragging then moves only the caret end. Touches are
// handled only while the field is active, visible and past the grace period.
void UIComponentTextInput::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (!isActive() || !testFlags(kFlagVisible) || point == nullptr) return;
    // Unsigned, so a touch stamped before the activation is not taken for the activating one.
    if (GetTickCount() - m_activationTick < kActivationGrace) return;
    bool used = false;
    switch (type) {
    case kTouchPressed:
        if (hitTest(*point)) {
            setSelection(hitPosition(*point), hitPosition(*point));
            m_selecting = true;
            used = true;
        }
        break;
    case kTouchDrag:
    case kTouchDragEnded:
        // There is no hit test here, as a drag begun inside may leave the field and must go on
        // selecting and scrolling.
        if (m_selecting) {
            if (type == kTouchDragEnded) m_selecting = false;
            setSelection(m_anchor, hitPosition(*point));
            used = true;
        }
        break;
    case kTouchDoubleTap:
        if (hitTest(*point)) {
            // Ends a drag begun by the press before the double tap, so further movement does not
            // alter the selected word.
            m_selecting = false;
            selectWord(hitPosition(*point));
            used = true;
        }
        break;
    default:
        break;
    }
    if (used && handled != nullptr) *handled = true;
}

// Drives the caret's alpha from the effect's wave in four states: 0 waits for a rise, 1 for the
// fall after it, 2 follows the wave and 3 holds still. The caret stays steady until the wave has
// passed a peak, so blinking begins with a fade instead of a jump.
void UIComponentTextInput::onCaretBlink(int event, ZanUIEffect* effect)
{
    if (event != IZanUIEffectCallback::kValueChanged || m_caretSprite == nullptr) return;
    LONG value = effect->getValue(0);
    switch (m_caretBlinkState) {
    case 0:
        if (value > m_caretPreviousValue) m_caretBlinkState = 1;
        break;
    case 1:
        if (value < m_caretPreviousValue) m_caretBlinkState = 2;
        break;
    case 2:
        // The wave may go below zero, where the caret is simply invisible.
        m_caretSprite->setAlpha(std::max<LONG>(value, 0));
        // After kBlinkTime without input the blinking stops, but only at a moment when the caret
        // is at least 0.4 opaque, so it does not leap from invisible to solid. State 3 lasts until
        // restartCaret.
        if (GetTickCount() - m_lastInputTick >= kBlinkTime && value >= kBlinkSettleValue) {
            m_caretBlinkState = 3;
            m_caretSprite->setAlpha(kCaretAlpha);
        }
        break;
    default:
        break;
    }
    m_caretPreviousValue = value;
}

// Shows the caret steadily and starts the blink cycle anew. setSelection calls it in an active
// field, so the caret stays solid while the user types or moves it.
void UIComponentTextInput::restartCaret()
{
    m_caretBlinkState = 0;
    // Starts from 1.0, so that no first value up to 1.0 is taken for a rise.
    m_caretPreviousValue = kOne;
    if (m_caretSprite != nullptr) m_caretSprite->setAlpha(kCaretAlpha);
    if (m_caretEffect != nullptr) m_caretEffect->resume();
    m_lastInputTick = GetTickCount();
}
