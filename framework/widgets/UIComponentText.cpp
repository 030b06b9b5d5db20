/*
 * Turns a string into a texture in stages and shows it on a child sprite. Setters change fields
 * under m_lock and call invalidate(), where layout() splits the text into m_runs, pieces with one
 * style on one line. render() then draws the runs with GDI into a 16-bit bitmap and parks the
 * texture in m_rendered, either on a background job or at once. The next update() moves it to the
 * sprite through applyRendered() and steps the scrolling. m_lock guards the runs, the font and the
 * parked texture, and nested calls take it again, which a critical section allows.
 */
#include "framework/widgets/UIComponentText.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/host/UISystem.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr wchar_t kEllipsis[] = L"...";
constexpr int kEllipsisLength = 3;
constexpr LONG kOne = 0x10000;

std::mutex& testManagerLock()
{
    static std::mutex lock;
    return lock;
}

RefPtr<IBackgroundMgr>& testManager()
{
    static RefPtr<IBackgroundMgr> manager;
    return manager;
}

RefPtr<IBackgroundMgr> currentJobManager()
{
    {
        std::lock_guard<std::mutex> guard(testManagerLock());
        if (testManager()) return testManager();
    }
    UISystem* system = UISystem::instance();
    return system != nullptr ? system->getJobManager() : RefPtr<IBackgroundMgr>();
}

// Rounds down, unlike integerPart() below: -0x8000, minus a half, gives -1 here and 0 there.
LONG wholePixels(LONG fixed) { return fixed >> 16; }

// The integer part of a 16.16 value, truncated toward zero.
LONG integerPart(LONG fixed) { return fixed / kOne; }

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The position must not lie past the end: the subtraction is unsigned and would wrap.
bool startsWith(const std::wstring& text, std::size_t position, const wchar_t* prefix)
{
    std::size_t length = std::wcslen(prefix);
    return text.size() - position >= length && text.compare(position, length, prefix) == 0;
}

} // namespace

// Where the layout stands.
struct UIComponentText::LayoutCursor {
    std::size_t position = 0;
    LONG x = 0;
    LONG y = 0;
    LONG lineHeight = 0;
    TextRunStyle style {};
    // Styles put aside by opening tags; a closing tag takes the last one back.
    std::vector<TextRunStyle> saved;
    bool ended = false;

    void newLine()
    {
        x = 0;
        y += lineHeight;
    }
};

// The selected DIB section: rows counted from the top, padded to an even number of pixels, stored bottom-up.
struct UIComponentText::DibView {
    WORD* bits = nullptr;
    LONG width = 0;
    LONG height = 0;
    LONG stride = 0;

    // y counts from the top while the memory starts with the bottom row: in a bitmap 10 high, y 0
    // is stored row 9.
    WORD& at(LONG x, LONG y) { return bits[static_cast<std::size_t>(height - 1 - y) * stride + x]; }

    // Keeps the lowest bit (set where GDI drew white) and puts the colour, five bits a channel, above it.
    void tint(LONG left, LONG top, LONG w, LONG h, COLORREF colour)
    {
        // Pixels are 5-5-5-1 with red on top. Pure red gives 31 << 11 = 0xF800, stored as 0xF801
        // where a glyph was drawn and as 0xF800 where not.
        WORD pixel = static_cast<WORD>((GetRValue(colour) * 31 / 255) << 11 | (GetGValue(colour) * 31 / 255) << 6
            | (GetBValue(colour) * 31 / 255) << 1);
        LONG right = std::min(left + w, width);
        LONG bottom = std::min(top + h, height);
        for (LONG y = std::max<LONG>(top, 0); y < bottom; ++y)
            for (LONG x = std::max<LONG>(left, 0); x < right; ++x) {
                WORD& target = at(x, y);
                target = static_cast<WORD>(pixel | (target & 1));
            }
    }
};

void UIComponentText::setJobManagerForTest(RefPtr<IBackgroundMgr> manager)
{
    std::lock_guard<std::mutex> guard(testManagerLock());
    testManager() = std::move(manager);
}

UIComponentText::UIComponentText(ZanUIDisplay* display)
    : ZanUIComponent(display)
{
    InitializeCriticalSection(&m_lock);
    m_sprite = new ZanUINodeSprite(display, &m_lock);
    m_sprite->setDrawUntextured(false);
    m_sprite->setAlignment(kAlignLeft | kAlignTop);
    addChild(m_sprite);
    m_sprite->setPosition(0, 0, 0);
    m_sprite->clearFlags(kFlagVisible, false);
    setFont(30 * kOne, std::wstring(), false, false, false, false);
}

UIComponentText::~UIComponentText()
{
    DeleteCriticalSection(&m_lock);
}

// A finished render is taken over before the scroll step and the base update, so that both work on
// the new texture in the same frame.
void UIComponentText::update(LayerLists& lists)
{
    applyRendered();
    if (m_scrollActive) scrollStep();
    ZanUIComponent::update(lists);
}

void UIComponentText::release()
{
    // Copied out so that removeJob() runs without m_lock: render() needs the lock, and waiting for
    // it while holding the lock would hang.
    RefPtr<IBackgroundMgr> manager;
    {
        CriticalSectionLock guard(m_lock);
        manager = m_jobManager;
    }
    // Waits for a running render and takes a queued one off the manager, so no job outlives the component.
    if (manager && (m_queuedRenders.load() > 0 || m_runningRenders.load() > 0)) manager->removeJob(this);
    {
        CriticalSectionLock guard(m_lock);
        m_runs.clear();
        setPending(nullptr, 0, 0);
        m_rendered.pending = false;
        if (m_sprite != nullptr) m_sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
        if (m_texture != nullptr) m_texture->release();
        m_texture = nullptr;
        // The sprite goes with the other children.
        m_sprite = nullptr;
    }
    ZanUIComponent::release();
}

void UIComponentText::setLayer(UINT layer)
{
    if (m_sprite != nullptr) m_sprite->setLayer(layer);
    ZanUIComponent::setLayer(layer);
}

void UIComponentText::setSize(LONG width, LONG height)
{
    {
        CriticalSectionLock guard(m_lock);
        // The old runs go together with the old size, so a render between here and invalidate()
        // finds none and draws nothing.
        m_runs.clear();
        ZanUIComponent::setSize(width, height);
    }
    invalidate(false);
}

void UIComponentText::setAlignment(UINT flags)
{
    ZanUIComponent::setAlignment(flags);
    markDirty();
    if (m_sprite != nullptr) m_sprite->setAlignment(flags);
}

void UIComponentText::setFlags(UINT mask, bool recursive)
{
    ZanUIComponent::setFlags(mask, recursive);
    if (mask != kFlagSuspended) return;
    m_suspended = true;
    // render() holds m_lock for as long as it draws, so a running one is not waited for here. The
    // runs stay, which lets clearFlags() redraw without a new layout.
    if (m_releaseWhenSuspended && m_runningRenders.load() == 0) {
        CriticalSectionLock guard(m_lock);
        setPending(nullptr, 0, 0);
        m_rendered.pending = false;
        dropTexture();
    }
}

void UIComponentText::clearFlags(UINT mask, bool recursive)
{
    // Read before the base class clears it: only a real change from suspended to awake asks for a
    // new drawing.
    bool wasSuspended = testFlags(kFlagSuspended);
    ZanUIComponent::clearFlags(mask, recursive);
    if (mask != kFlagSuspended || !wasSuspended) return;
    m_suspended = false;
    // The runs were kept: only the drawing is missing.
    if (m_releaseWhenSuspended) submitRender();
}

void UIComponentText::setColour(LONG red, LONG green, LONG blue)
{
    {
        CriticalSectionLock guard(m_lock);
        ZanUIComponent::setColour(red, green, blue);
        // Turns 16.16 into a byte: 0x10000 gives 255 and 0x8000 gives 127.
        auto channel = [](LONG value) {
            return static_cast<BYTE>((static_cast<std::int64_t>(value) * 255 >> 16) & 0xFF);
        };
        m_textColour = RGB(channel(red), channel(green), channel(blue));
    }
    // A new layout is needed, not just a new drawing, because each run carries its colour.
    invalidate(false);
}

void UIComponentText::setAlpha(LONG alpha)
{
    if (m_sprite != nullptr) m_sprite->setAlpha(alpha);
    ZanUIComponent::setAlpha(alpha);
}

LONG UIComponentText::getAlpha() const
{
    return m_sprite != nullptr ? m_sprite->getAlpha() : -kOne;
}

void UIComponentText::autosize()
{
    invalidate(true);
}

// Finds a font height by repeated layouts under the lock, so no render sees a trial. With grow the
// height doubles up to the box height or to the first size that is cut off, such as 20, 40, 80 in
// a box of 100. A size that is cut off then starts a search downward for the largest that fits;
// without grow the font can only shrink.
void UIComponentText::fitFontSize(bool grow)
{
    bool laidOut = false;
    {
        CriticalSectionLock guard(m_lock);
        if (m_text.empty() || m_font.lfHeight < 1 || m_sprite == nullptr) return;
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc == nullptr) return;
        LONG boxHeight = std::min(wholePixels(getHeight()), kMaxBitmapHeight);
        layout(dc, false);
        laidOut = true;
        while (grow && !isTruncated() && m_font.lfHeight < boxHeight) {
            m_font.lfHeight = std::min(m_font.lfHeight * 2, boxHeight);
            layout(dc, false);
        }
        if (isTruncated()) {
            LONG low = 1;
            LONG high = m_font.lfHeight;
            while (low < high) {
                // Rounding up keeps the search moving: with low 40 and high 41 it tries 41, where
                // rounding down would try 40 for ever.
                m_font.lfHeight = (high + low + 1) / 2;
                layout(dc, false);
                if (isTruncated())
                    high = m_font.lfHeight - 1;
                else
                    low = m_font.lfHeight;
            }
            // low ends as the largest height that fits, or as 1 when none does.
            m_font.lfHeight = low;
        }
        DeleteDC(dc);
    }
    // The runs are those of the last size tried: lay out and draw at the chosen one.
    if (laidOut) invalidate(false);
}

void UIComponentText::setEllipsisMode(int mode)
{
    {
        CriticalSectionLock guard(m_lock);
        m_ellipsisMode = mode;
    }
    invalidate(false);
}

bool UIComponentText::isTruncated() const
{
    CriticalSectionLock guard(m_lock);
    if (m_text.empty() || m_font.lfHeight < 1) return false;
    if (m_runs.empty()) return true;
    const TextRun& last = m_runs.back();
    // The last run shows how far the layout came: for a text of 11 characters, start 6 and count 5
    // reach the end, start 0 and count 5 do not.
    return last.start + static_cast<UINT>(std::max<LONG>(last.count, 0)) < visibleTextLength();
}

// Example with markup on: a text of two letters and two closing tags of four characters each has a
// length of 10; the loop steps back to 6, then to 2.
UINT UIComponentText::visibleTextLength() const
{
    std::size_t end = m_text.size();
    if (!m_markupEnabled) return static_cast<UINT>(end);
    // Tags at the very end draw nothing.
    while (end > 0 && m_text[end - 1] == L'>') {
        std::size_t open = m_text.rfind(L'<', end - 1);
        if (open == std::wstring::npos) break;
        end = open;
    }
    return static_cast<UINT>(end);
}

void UIComponentText::setLineMode(int mode, UINT maxLines)
{
    {
        CriticalSectionLock guard(m_lock);
        m_lineMode = mode;
        m_maxLines = maxLines;
    }
    invalidate(false);
}

void UIComponentText::setTextAlignment(int alignment)
{
    {
        CriticalSectionLock guard(m_lock);
        m_textAlignment = alignment;
    }
    invalidate(false);
}

void UIComponentText::setFont(
    LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut)
{
    {
        CriticalSectionLock guard(m_lock);
        m_runs.clear();
        // Zeroed first: the face name is cut to LF_FACESIZE - 1 characters and relies on the zero
        // left behind it. A positive lfHeight asks for the height of the character cell, which
        // lets the layout use it as the line height.
        m_font = LOGFONTW {};
        // No line can be higher than the largest bitmap.
        m_font.lfHeight = std::clamp<LONG>(integerPart(size), 0, kMaxBitmapHeight);
        m_font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        m_font.lfItalic = italic ? 1 : 0;
        m_font.lfUnderline = underline ? 1 : 0;
        m_font.lfStrikeOut = strikeOut ? 1 : 0;
        m_font.lfCharSet = DEFAULT_CHARSET;
        std::wstring name = face.empty() ? std::wstring(L"Tahoma") : face.substr(0, LF_FACESIZE - 1);
        std::copy(name.begin(), name.end(), m_font.lfFaceName);
    }
    invalidate(false);
}

void UIComponentText::setText(const std::wstring& text, bool autosize)
{
    {
        CriticalSectionLock guard(m_lock);
        // The same text returns before any layout, also when autosize is set.
        if (text == m_text) return;
        m_runs.clear();
        m_text = text;
    }
    invalidate(autosize);
}

std::wstring UIComponentText::getText() const
{
    CriticalSectionLock guard(m_lock);
    return m_text;
}

void UIComponentText::setColour(DWORD rgb)
{
    auto fixed = [](DWORD channel) { return static_cast<LONG>(static_cast<double>(channel & 0xFF) / 255.0 * 65536.0); };
    setColour(fixed(rgb >> 16), fixed(rgb >> 8), fixed(rgb));
}

void UIComponentText::setMarkupEnabled(bool on)
{
    {
        CriticalSectionLock guard(m_lock);
        m_markupEnabled = on;
    }
    invalidate(false);
}

void UIComponentText::setBackgroundRendering(bool on)
{
    CriticalSectionLock guard(m_lock);
    m_backgroundRendering = on;
}

void UIComponentText::setReleaseWhenSuspended(bool on)
{
    CriticalSectionLock guard(m_lock);
    m_releaseWhenSuspended = on;
}

void UIComponentText::setShadowOffset(LONG dx, LONG dy)
{
    {
        CriticalSectionLock guard(m_lock);
        m_shadowDx = dx;
        m_shadowDy = dy;
    }
    invalidate(false);
}

void UIComponentText::setShadowColour(COLORREF colour)
{
    {
        CriticalSectionLock guard(m_lock);
        m_shadowColour = colour;
    }
    invalidate(false);
}

LONG UIComponentText::getTextWidth() const
{
    CriticalSectionLock guard(m_lock);
    // Shifted in 64 bits, since a line of 32768 pixels or more overflows a 32-bit 16.16 value. The
    // cut to the component's width brings it back into range.
    std::int64_t width = static_cast<std::int64_t>(getTextExtents().width) << 16;
    return static_cast<LONG>(std::min<std::int64_t>(width, getWidth()));
}

std::vector<TextRun> UIComponentText::getRuns() const
{
    CriticalSectionLock guard(m_lock);
    return m_runs;
}

std::vector<WORD> UIComponentText::getRenderedPixels(UINT* width, UINT* height) const
{
    CriticalSectionLock guard(m_lock);
    if (width != nullptr) *width = m_keptWidth;
    if (height != nullptr) *height = m_keptHeight;
    return m_keptPixels;
}

HRESULT UIComponentText::run(bool* stampFlag, BackgroundMgr::JobHelper*)
{
    // Running goes up before queued goes down, so release() cannot catch both at 0 in between.
    // Queued goes down before the drawing, so a change made during the render can queue the next
    // one.
    ++m_runningRenders;
    --m_queuedRenders;
    render();
    --m_runningRenders;
    if (stampFlag != nullptr) *stampFlag = true;
    return kBackgroundJobFinished;
}

void UIComponentText::cancel()
{
    --m_queuedRenders;
}

void UIComponentText::invalidate(bool autosize)
{
    bool laidOut = false;
    bool background = true;
    {
        CriticalSectionLock guard(m_lock);
        if (m_sprite == nullptr) return;
        // Parks an empty result, not nothing: if no new texture replaces it before the next frame,
        // applyRendered() takes the old text off the screen.
        setPending(nullptr, 0, 0);
        m_runs.clear();
        m_scrollActive = false;
        if (m_text.empty() || m_font.lfHeight < 1
            || (!autosize && (wholePixels(getWidth()) <= 0 || wholePixels(getHeight()) <= 0)))
            return;
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc == nullptr) return;
        laidOut = layout(dc, autosize);
        DeleteDC(dc);
        background = m_backgroundRendering;
    }
    // A queued render has not read the runs yet and will draw the new ones.
    if (!laidOut || m_queuedRenders.load() > 0) return;
    if (background)
        submitRender();
    else
        render();
}

void UIComponentText::submitRender()
{
    // At most one render waits per component: it draws the newest runs.
    int idle = 0;
    // The place is taken before addJob(), because the job may run and lower the count before
    // addJob() returns. It is given back when there is no manager or addJob() returns 0.
    if (!m_queuedRenders.compare_exchange_strong(idle, 1)) return;
    RefPtr<IBackgroundMgr> manager = currentJobManager();
    {
        CriticalSectionLock guard(m_lock);
        if (manager) m_jobManager = manager;
    }
    if (!manager || manager->addJob(this, 0, 0) == 0) --m_queuedRenders;
}

// A result of 0 means no limit. Example: lines of 20 in a box of 50 give (20 + 50 - 1) / 20 = 3,
// so the line cut by the lower edge counts; m_maxLines may lower this.
UINT UIComponentText::getMaxLines(bool autosize) const
{
    if (m_lineMode == kLineSingle) return 1;
    if (m_lineMode == kLineScroll) return 0;
    if (autosize) return m_lineMode == kLineFill ? 0 : m_maxLines;
    LONG lineHeight = m_font.lfHeight;
    if (lineHeight < 1) return 0;
    // A box lower than one pixel still shows one line rather than lifting the limit.
    LONG lines = std::max<LONG>((lineHeight + wholePixels(getHeight()) - 1) / lineHeight, 1);
    if (m_maxLines != 0 && m_maxLines < static_cast<UINT>(lines)) return m_maxLines;
    return static_cast<UINT>(lines);
}

bool UIComponentText::layout(HDC dc, bool autosize)
{
    ++m_layoutCount;
    LayoutCursor cursor;
    cursor.lineHeight = m_font.lfHeight;
    if (cursor.lineHeight < 1) return false;
    UINT limit = getMaxLines(autosize);
    // Top of the last allowed line: 3 lines of 20 give 40. No limit gives a negative value, which
    // the loop reads as no last line. The bound of 0x10000 keeps the product within 32 bits.
    LONG lastLineTop = (static_cast<LONG>(std::min<UINT>(limit, 0x10000)) - 1) * cursor.lineHeight;
    // A limited text is at most 1024 pixels high, and so is a scrolling one: its whole height is one texture.
    LONG capLineTop = (kMaxBitmapHeight / cursor.lineHeight - 1) * cursor.lineHeight;
    // Example with lines of 30: 1024 / 30 is 34 whole lines, so the last one starts at 33 * 30 =
    // 990.
    if ((lastLineTop >= 0 && cursor.lineHeight + lastLineTop > kMaxBitmapHeight) || m_lineMode == kLineScroll)
        lastLineTop = std::max<LONG>(capLineTop, 0);
    LONG available = autosize && m_lineMode == kLineSingle ? kAutosizeWidth : wholePixels(getWidth());

    m_runs.clear();
    cursor.style.font = m_font;
    cursor.style.colour = m_textColour;
    const std::size_t length = m_text.size();
    while (cursor.position < length && !cursor.ended && !(lastLineTop >= 0 && cursor.y > lastLineTop)) {
        // y grows by whole line heights only, so it can meet this value exactly.
        bool lastLine = cursor.y == lastLineTop;
        // A segment runs up to the next line break or, with markup, the next opening bracket.
        // layoutSegment() may use just a part of it; the loop then comes back for the rest on a
        // new line.
        std::size_t special = cursor.position;
        while (special < length && m_text[special] != L'\r' && m_text[special] != L'\n'
            && !(m_markupEnabled && m_text[special] == L'<'))
            ++special;
        if (special > cursor.position) {
            layoutSegment(dc, static_cast<UINT>(special - cursor.position), lastLine, available, cursor);
            continue;
        }
        wchar_t c = m_text[cursor.position];
        if (c == L'\r' || c == L'\n') {
            cursor.newLine();
            bool pair = c == L'\r' && cursor.position + 1 < length && m_text[cursor.position + 1] == L'\n';
            cursor.position += pair ? 2 : 1;
            continue;
        }
        layoutTag(cursor);
    }

    // A single autosized line has no box yet to be aligned in.
    if (!(autosize && m_lineMode == kLineSingle)) alignLines();
    if (autosize && m_lineMode != kLineScroll) {
        Extents extents = getTextExtents();
        LONG width = m_lineMode == kLineSingle ? extents.width : wholePixels(getWidth());
        // The node's own setSize, since the override of this class would clear the runs and start
        // another layout.
        ZanUINode::setSize(width * kOne, extents.height * kOne);
    }
    if (m_lineMode == kLineScroll) m_scrollActive = wholePixels(getHeight()) < getTextExtents().height;
    return true;
}

void UIComponentText::layoutTag(LayoutCursor& cursor)
{
    const std::size_t position = cursor.position;
    if (m_text.size() - position - 1 < 2) {
        cursor.ended = true;
        return;
    }
    std::size_t close = m_text.find(L'>', position);
    auto pastClose = [&] {
        if (close == std::wstring::npos)
            cursor.ended = true;
        else
            cursor.position = close + 1;
    };
    if (startsWith(m_text, position, L"<br")) {
        if (close != std::wstring::npos) cursor.newLine();
        pastClose();
    } else if (startsWith(m_text, position, L"</")) {
        // The name is not compared: a closing tag undoes the latest opening one still open, and a
        // surplus one changes nothing.
        if (!cursor.saved.empty()) {
            cursor.style = cursor.saved.back();
            cursor.saved.pop_back();
        }
        pastClose();
    } else if (startsWith(m_text, position, L"<b>")) {
        cursor.saved.push_back(cursor.style);
        cursor.style.font.lfWeight = FW_BOLD;
        cursor.position += 3;
    } else if (startsWith(m_text, position, L"<i>")) {
        cursor.saved.push_back(cursor.style);
        cursor.style.font.lfItalic = 1;
        cursor.position += 3;
    } else if (startsWith(m_text, position, L"<del>")) {
        cursor.saved.push_back(cursor.style);
        cursor.style.font.lfStrikeOut = 1;
        cursor.position += 5;
    } else if (startsWith(m_text, position, L"<font")) {
        if (close == std::wstring::npos) {
            cursor.ended = true;
            return;
        }
        cursor.saved.push_back(cursor.style);
        // May find the attribute of a later tag; that position lies past close and fails the next
        // test. The 9 is the length of the searched string.
        std::size_t attribute = m_text.find(L" color=\"#", position);
        // Six digits and one more character before the '>'.
        if (attribute != std::wstring::npos && attribute + 9 + 6 < close) {
            int value = 0;
            bool valid = true;
            for (std::size_t i = 0; i < 6; ++i) {
                int digit = hexDigit(m_text[attribute + 9 + i]);
                valid = valid && digit >= 0;
                value = value * 16 + std::max(digit, 0);
            }
            // RGB keeps the low byte of each argument: FF8000 gives 255, 128, 0.
            if (valid) cursor.style.colour = RGB(value >> 16, value >> 8, value);
        }
        cursor.position = close + 1;
    } else {
        // An unknown tag ends the text.
        cursor.ended = true;
    }
}

// Says how much of a piece fits into room and where to cut it. GDI returns the count that fits and
// the running widths; the count is then lowered to leave space for the ellipsis and, with wrap, to
// the last blank.
UIComponentText::Fit UIComponentText::measureFit(
    HDC dc, UINT position, UINT length, LONG room, LONG ellipsisWidth, bool wrap, bool lineStart) const
{
    Fit fit;
    std::vector<int> extents(length);
    int fitting = 0;
    if (!GetTextExtentExPointW(dc, m_text.data() + position, static_cast<int>(length), std::max<LONG>(room, 0),
            &fitting, extents.data(), nullptr))
        return fit;
    fit.kept = static_cast<UINT>(fitting);
    fit.allFit = fit.kept == length;
    if (!fit.allFit) {
        // Example: room 100 and ellipsis 12 allow text up to 88 wide, so of the widths 80, 87 and
        // 95 the first two are kept.
        if (ellipsisWidth > 0)
            while (fit.kept > 0 && ellipsisWidth + extents[fit.kept - 1] > room) --fit.kept;
        if (wrap) {
            // Example: of "one two three" nine characters fit, the blank at index 7 is found and 7
            // are kept.
            for (UINT i = fit.kept; i > 0; --i) {
                if (m_text[position + i - 1] != L' ') continue;
                // The blanks before the break are not drawn either.
                UINT end = i - 1;
                while (end > 0 && m_text[position + end - 1] == L' ') --end;
                // Blanks that open a line before a word too long for the box: the word is broken instead.
                if (end == 0 && lineStart) break;
                fit.kept = end;
                fit.brokeAtSpace = true;
                break;
            }
        }
    }
    fit.width = fit.kept > 0 ? extents[fit.kept - 1] : 0;
    if (fit.kept < length && ellipsisWidth > 0 && fit.width + ellipsisWidth <= room) {
        fit.width += ellipsisWidth;
        fit.ellipsis = ellipsisWidth;
    }
    return fit;
}

void UIComponentText::layoutSegment(HDC dc, UINT length, bool lastLine, LONG available, LayoutCursor& cursor)
{
    HFONT font = CreateFontIndirectW(&cursor.style.font);
    if (font == nullptr) {
        cursor.ended = true;
        return;
    }
    HGDIOBJ previous = SelectObject(dc, font);
    // The last line is cut at any character unless whole words are asked for; the lines before it
    // break at blanks.
    bool wrap = !lastLine || m_ellipsisMode == kEllipsisWord;
    LONG ellipsisWidth = 0;
    if (lastLine && m_ellipsisMode != kEllipsisNone) {
        SIZE size {};
        if (GetTextExtentExPointW(dc, kEllipsis, kEllipsisLength, 0, nullptr, nullptr, &size)) ellipsisWidth = size.cx;
    }
    const auto position = static_cast<UINT>(cursor.position);
    LONG room = available - cursor.x;
    Fit fit = measureFit(dc, position, length, room, ellipsisWidth, wrap, cursor.x == 0);
    auto skipSpaces = [&] {
        while (cursor.position < m_text.size() && m_text[cursor.position] == L' ') ++cursor.position;
    };
    // Nothing fits. At the start of a line a new line would be no wider, so the layout ends here
    // rather than loop for ever; further right the same text is tried on the next line.
    if (fit.width == 0) {
        if (cursor.x == 0) {
            cursor.ended = true;
        } else {
            skipSpaces();
            cursor.newLine();
        }
    } else if (fit.allFit || !wrap || fit.brokeAtSpace || cursor.x == 0) {
        m_runs.push_back(TextRun { cursor.x, cursor.y, position, static_cast<LONG>(fit.kept), fit.width, fit.ellipsis,
            cursor.style });
        if (fit.kept == 0) {
            cursor.ended = true;
        } else if (fit.kept == length) {
            // The line stays open: the next segment, after a tag, goes on at the new x.
            cursor.position += length;
            cursor.x += fit.width;
        } else {
            // The blanks at the break are dropped, so the next line does not start with them. On
            // the last line this new line moves y past lastLineTop and ends the loop.
            cursor.position += fit.kept;
            skipSpaces();
            cursor.newLine();
        }
    } else if (!lastLine) {
        // The position stays, so the word is tried again from the left edge, where it may be
        // broken if it is longer than a line.
        cursor.newLine();
    } else {
        // The last line has no room for the word: the cut shows as an ellipsis where one fits.
        if (ellipsisWidth > 0 && ellipsisWidth <= room)
            m_runs.push_back(TextRun { cursor.x, cursor.y, position, 0, ellipsisWidth, ellipsisWidth, cursor.style });
        cursor.ended = true;
    }
    SelectObject(dc, previous);
    DeleteObject(font);
}

// Runs of one line are neighbours in m_runs, in order from left to right, so the last one gives
// the line's end. In a box of 200 a line ending at 150 moves by 25 when centred and by 50 when set
// right; a line wider than the box stays at the left.
void UIComponentText::alignLines()
{
    if (m_textAlignment != kTextCentre && m_textAlignment != kTextRight) return;
    LONG boxWidth = wholePixels(getWidth());
    std::size_t first = 0;
    while (first < m_runs.size()) {
        std::size_t end = first;
        while (end < m_runs.size() && m_runs[end].y == m_runs[first].y) ++end;
        LONG lineEnd = m_runs[end - 1].x + m_runs[end - 1].width;
        LONG shift = m_textAlignment == kTextCentre ? (boxWidth - lineEnd) / 2 : boxWidth - lineEnd;
        for (std::size_t i = first; i < end; ++i) m_runs[i].x += std::max<LONG>(shift, 0);
        first = end;
    }
}

UIComponentText::Extents UIComponentText::getTextExtents() const
{
    Extents extents;
    for (const TextRun& run : m_runs) {
        extents.width = std::max(extents.width, run.x + run.width);
        extents.height = std::max(extents.height, run.y + m_font.lfHeight);
    }
    return extents;
}

bool UIComponentText::isSuspendedForRelease() const
{
    return m_suspended.load() && m_releaseWhenSuspended;
}

void UIComponentText::render()
{
    CriticalSectionLock guard(m_lock);
    ++m_renderCount;
    LONG boxWidth = wholePixels(getWidth());
    LONG boxHeight = wholePixels(getHeight());
    if (m_sprite == nullptr || isSuspendedForRelease() || m_runs.empty() || m_text.empty() || m_font.lfHeight < 1
        || boxWidth <= 0 || boxHeight <= 0)
        return;
    Extents extents = getTextExtents();
    UINT alignment = getAlignment();
    // The bitmap shrinks to the text only where the component is aligned left or top; otherwise it
    // has the size of the box. Scrolling text is drawn in full height and shown part by part.
    LONG width = (alignment & kAlignLeft) != 0 ? std::min(extents.width, boxWidth) : boxWidth;
    LONG height = m_scrollActive ? extents.height
        : (alignment & kAlignTop) != 0 ? std::min(extents.height, boxHeight)
                                       : boxHeight;
    if (width <= 0 || height <= 0) return;
    LONG dx = integerPart(m_shadowDx);
    LONG dy = integerPart(m_shadowDy);
    width += std::abs(dx);
    height += std::abs(dy);

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        DeleteDC(dc);
        return;
    }
    // Rows of a DIB end on 4 bytes, two pixels here: a width of 5 gives a stride of 6.
    DibView dib { static_cast<WORD*>(bits), width, height, (width + 1) & ~1 };
    std::memset(bits, 0, static_cast<std::size_t>(dib.stride) * height * sizeof(WORD));
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // A shadow to the left or above pushes the text instead: dx -2 draws the text at 2 and the
    // shadow at 0.
    LONG sx = dx < 0 ? -dx : 0;
    LONG sy = dy < 0 ? -dy : 0;
    drawRuns(dc, dib, sx, sy);
    if (dx != 0 || dy != 0) drawShadow(dib, sx, sy, dx, dy);

    if (m_keepPixels) {
        m_keptPixels.resize(static_cast<std::size_t>(width) * height);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) m_keptPixels[static_cast<std::size_t>(y) * width + x] = dib.at(x, y);
        m_keptWidth = static_cast<UINT>(width);
        m_keptHeight = static_cast<UINT>(height);
    }
    ZanUITexture* texture = nullptr;
    // Made before DeleteObject(), which frees the memory behind bits. On failure nothing is
    // parked.
    if (SUCCEEDED(getDisplay()->createTextureFromDib(bits, static_cast<UINT>(width), static_cast<UINT>(height), &texture)))
        setPending(texture, width, height);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void UIComponentText::drawRuns(HDC dc, DibView& dib, LONG sx, LONG sy)
{
    SetBkMode(dc, TRANSPARENT);
    // White sets the lowest bit of the glyph pixels, and tint() then puts the real colour above
    // it.
    SetTextColor(dc, 0xFFFFFF);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    LONG lineHeight = m_font.lfHeight;
    for (const TextRun& run : m_runs) {
        HFONT font = CreateFontIndirectW(&run.style.font);
        if (font == nullptr) continue;
        HGDIOBJ previous = SelectObject(dc, font);
        LONG x = run.x + sx;
        LONG y = run.y + sy;
        if (run.count > 0)
            ExtTextOutW(dc, x, y, 0, nullptr, m_text.data() + run.start, static_cast<UINT>(run.count), nullptr);
        dib.tint(x, y, run.width - run.ellipsisWidth, lineHeight, run.style.colour);
        if (run.ellipsisWidth > 0) {
            LONG ellipsisX = x + run.width - run.ellipsisWidth;
            ExtTextOutW(dc, ellipsisX, y, 0, nullptr, kEllipsis, kEllipsisLength, nullptr);
            dib.tint(ellipsisX, y, run.ellipsisWidth, lineHeight, run.style.colour);
        }
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

// Works after the text is drawn: each glyph pixel is copied by (dx, dy) in the shadow colour, only
// onto empty pixels, so the text stays on top.
void UIComponentText::drawShadow(DibView& dib, LONG sx, LONG sy, LONG dx, LONG dy)
{
    COLORREF colour = m_shadowColour;
    WORD shadow = static_cast<WORD>((GetRValue(colour) * 31 / 255) << 11 | (GetGValue(colour) * 31 / 255) << 6
        | (GetBValue(colour) * 31 / 255) << 1 | 1);
    LONG lineHeight = m_font.lfHeight;
    auto shadeRect = [&](LONG left, LONG top, LONG w) {
        // Clipped so that the rectangle and its shifted copy both lie in the bitmap.
        LONG x0 = std::max({ left, LONG { 0 }, -dx });
        LONG y0 = std::max({ top, LONG { 0 }, -dy });
        LONG x1 = std::min({ left + w, dib.width, dib.width - dx });
        LONG y1 = std::min({ top + lineHeight, dib.height, dib.height - dy });
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = x0; x < x1; ++x) {
                WORD source = dib.at(x, y);
                // A pixel that is itself shadow is no source, or the shadow would run on across
                // the bitmap.
                if ((source & 1) == 0 || source == shadow) continue;
                WORD& target = dib.at(x + dx, y + dy);
                if ((target & 1) == 0) target = shadow;
            }
    };
    for (const TextRun& run : m_runs) {
        shadeRect(run.x + sx, run.y + sy, run.width - run.ellipsisWidth);
        if (run.ellipsisWidth > 0) shadeRect(run.x + sx + run.width - run.ellipsisWidth, run.y + sy, run.ellipsisWidth);
    }
}

// Takes over the caller's reference. A null texture is a result too: it tells applyRendered() to
// clear the sprite. A parked texture that was not shown yet is released.
void UIComponentText::setPending(ZanUITexture* texture, LONG width, LONG height)
{
    if (m_rendered.texture != nullptr) m_rendered.texture->release();
    m_rendered = Rendered { true, texture, width, height };
}

void UIComponentText::applyRendered()
{
    CriticalSectionLock guard(m_lock);
    if (!m_rendered.pending || m_sprite == nullptr) return;
    Rendered rendered = m_rendered;
    m_rendered = Rendered {};
    dropTexture();
    if (rendered.texture == nullptr) return;
    if (isSuspendedForRelease()) {
        rendered.texture->release();
        return;
    }
    m_texture = rendered.texture;
    m_sprite->setSize(rendered.width * kOne, rendered.height * kOne);
    m_sprite->setTexture(m_texture, ZanUINodeSprite::kModulate);
    m_sprite->setFlags(kFlagVisible, false);
    if (m_lineMode == kLineScroll && m_scrollActive) {
        // The sprite is a window of the box's height; scrollStep() picks the part of the taller
        // texture behind it.
        m_sprite->setSize(rendered.width * kOne, getHeight());
        m_scrollState = 0;
        m_scrollStateTime = 0;
    }
}

void UIComponentText::dropTexture()
{
    if (m_sprite != nullptr) {
        m_sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
        m_sprite->clearFlags(kFlagVisible, false);
    }
    if (m_texture != nullptr) m_texture->release();
    m_texture = nullptr;
}

// Moves through three states: 0 shows the top, 1 rolls down, 2 has met the end. Leaving 2 starts a
// rest at the bottom before 0 jumps back up, and 0 is followed by a rest at the top.
void UIComponentText::scrollStep()
{
    DWORD now = GetTickCount();
    ZanUITexture* texture = m_sprite != nullptr ? m_sprite->getTexture(0) : nullptr;
    if (now - m_scrollStateTime < kScrollHoldMs || texture == nullptr || texture->getHeight() == 0) {
        // Kept current during a rest, or the first step after it would cover the whole rest.
        m_lastFrameTime = now;
        return;
    }
    LONG extentV = texture->getExtentV();
    // Height of the window in texture coordinates: a box of 100 over a texture of 400 with extent
    // 0x10000 gives 0x4000.
    auto span = static_cast<LONG>(static_cast<std::int64_t>(getHeight()) * extentV
        / (static_cast<std::int64_t>(texture->getHeight()) << 16));
    const LONG* coordinates = m_sprite->getTexCoords();
    LONG left = coordinates[0];
    LONG right = coordinates[2];
    LONG top = coordinates[1];
    LONG bottom = coordinates[5];
    switch (m_scrollState) {
    case 0:
        m_sprite->setTexCoords(left, 0, right, span);
        m_scrollState = 1;
        m_scrollStateTime = now;
        break;
    case 1: {
        // The text rolls by 35 percent of the window a second. Example: 100 ms give 2293, and with
        // a span of 0x4000 a step of 573.
        auto perSpan = static_cast<std::int64_t>(static_cast<double>(now - m_lastFrameTime) * 0.001 * 0.35 * 65536.0);
        auto step = static_cast<LONG>(perSpan * span >> 16);
        if (static_cast<std::int64_t>(bottom) + step > extentV)
            m_scrollState = 2;
        else
            m_sprite->setTexCoords(left, top + step, right, bottom + step);
        break;
    }
    default:
        m_scrollState = 0;
        m_scrollStateTime = now;
        break;
    }
    m_lastFrameTime = now;
}
