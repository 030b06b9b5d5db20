// The text input field on a headless GL context: characters, caret, selection, the length limit, the sideways
// window of a single-line field, masks, multi-line moves, and a field lower than one line.
#include "GlTestDisplay.h"
#include "TestClock.h"

#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/widgets/UIComponentTextInput.h"

namespace velmora::test {
namespace {

// Node positions and sizes are 16.16 fixed point, while touches, text widths and the values from
// caretX are whole pixels.
constexpr LONG kOne = 0x10000;

// Counts the callbacks for the tests to compare. The one character in refused is turned down; left
// at 0 it lets all typed characters through. The fixture hands the same listener to its fields, so
// with several fields in a test their counts add up.
struct RecordingListener : IUIComponentTextInputListener {
    bool acceptChar(UIComponentTextInput*, WCHAR character) override { return character != refused; }
    void onTextChanged(UIComponentTextInput*) override { ++changes; }
    void onEnter(UIComponentTextInput*) override { ++enters; }
    void onFocusGained(UIComponentTextInput*) override { ++gained; }
    void onFocusLost(UIComponentTextInput*) override { ++lost; }
    WCHAR refused = 0;
    int changes = 0;
    int enters = 0;
    int gained = 0;
    int lost = 0;
};

// Fields are driven by calling their input handlers directly, without going through the input
// manager. The helpers return the handled flag, which is as much under test as the text: false
// leaves the event to the page around the field.
class TextInputTest : public GlTestDisplay {
protected:
    void SetUp() override
    {
        GlTestDisplay::SetUp();
        ASSERT_EQ(ZanUIEffectManager::create(&m_effects), S_OK);
        ASSERT_EQ(ZanUIInputManager::create(&m_input), S_OK);
    }
    void TearDown() override
    {
        // The fields go first because they were built with both managers, and the managers go
        // before the display.
        for (UIComponentTextInput* field : m_fields) field->release();
        m_input->destroy();
        m_effects->destroy();
        GlTestDisplay::TearDown();
    }

    // A field at the window's top-left corner.
    UIComponentTextInput* make(const std::wstring& text, LONG width, LONG height, bool multiLine = false)
    {
        auto* field = new UIComponentTextInput(m_display, m_effects, m_input, nullptr, text);
        field->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
        // The origin is the window's centre. With the corner at window pixel (0, 0), a touch point
        // is also a point inside the field. The this-> is needed because the parameters hide the
        // window's width() and height().
        field->setPosition(-this->width() / 2 * kOne, -this->height() / 2 * kOne, 0);
        field->setMultiLine(multiLine);
        field->setSize(width * kOne, height * kOne);
        field->setListener(&m_listener);
        m_display->getRoot()->addChild(field);
        m_fields.push_back(field);
        return field;
    }

    static bool type(UIComponentTextInput* field, WCHAR character)
    {
        // Starts as false, so a handler that leaves the flag alone counts as not having handled
        // the event.
        bool handled = false;
        field->onChar(character, &handled);
        return handled;
    }
    static bool key(UIComponentTextInput* field, UINT slot)
    {
        bool handled = false;
        field->onKey(slot, IZanUIInputListener::kKeyPressed, &handled);
        return handled;
    }
    static bool touch(UIComponentTextInput* field, UINT type, LONG x, LONG y)
    {
        bool handled = false;
        POINT point { x, y };
        field->onTouch(type, &point, GetTickCount(), &handled);
        return handled;
    }
    // Anchor first, caret second. Equal values mean that nothing is selected, and the anchor may
    // be greater than the caret when selecting backwards. The -1 would show up if a value were not
    // filled in.
    static std::pair<int, int> selection(UIComponentTextInput* field)
    {
        int anchor = -1;
        int caret = -1;
        field->getSelection(&anchor, &caret);
        return { anchor, caret };
    }
    // The caret sprite's place inside the field in whole pixels, comparable with textWidth from
    // the start of the line.
    static LONG caretX(UIComponentTextInput* field)
    {
        LONG x = 0;
        field->getCaretSprite()->getPosition(&x, nullptr, nullptr);
        return x / kOne;
    }

    ZanUIEffectManager* m_effects = nullptr;
    ZanUIInputManager* m_input = nullptr;
    RecordingListener m_listener;
    std::vector<UIComponentTextInput*> m_fields;
};

TEST_F(TextInputTest, ActivationSelectsAllAndTypingReplacesTheSelection)
{
    TestClock clock;
    UIComponentTextInput* field = make(L"hello", 300, 40);
    EXPECT_FALSE(type(field, L'x')) << "an inactive field takes no characters";
    EXPECT_EQ(field->getText(), L"hello");
    field->activate();
    EXPECT_EQ(m_listener.gained, 1);
    // Anchor 0 and caret 5: all of "hello" is selected, which is why the first character typed
    // below replaces it.
    EXPECT_EQ(selection(field), std::make_pair(0, 5));
    EXPECT_TRUE(field->getCaretSprite()->testFlags(ZanUINode::kFlagVisible));
    // A tap within 30 ms of the activation is the activating touch: the selection stays.
    clock.advance(29);
    EXPECT_FALSE(touch(field, IZanUIInputListener::kTouchPressed, 5, 10));
    EXPECT_EQ(selection(field), std::make_pair(0, 5));

    EXPECT_TRUE(type(field, L'x'));
    EXPECT_EQ(field->getText(), L"x");
    EXPECT_EQ(selection(field), std::make_pair(1, 1));
    // Replacing a selection is reported as one change, not as a removal and an insertion.
    EXPECT_EQ(m_listener.changes, 1);
    EXPECT_TRUE(type(field, L'y'));
    EXPECT_EQ(field->getText(), L"xy");
    EXPECT_EQ(caretX(field), field->textWidth(0, 2));
    frame();
    ASSERT_NE(field->getLineSprite(0), nullptr);
    EXPECT_NE(field->getLineSprite(0)->getTexture(0), nullptr);

    // Enter in a single-line field is reported, not inserted.
    EXPECT_TRUE(type(field, 13));
    EXPECT_EQ(m_listener.enters, 1);
    EXPECT_EQ(field->getText(), L"xy");

    field->deactivate();
    EXPECT_EQ(m_listener.lost, 1);
    EXPECT_FALSE(field->getCaretSprite()->testFlags(ZanUINode::kFlagVisible));
    EXPECT_EQ(selection(field), std::make_pair(2, 2));
}

TEST_F(TextInputTest, EditingCharactersAndKeys)
{
    UIComponentTextInput* field = make(L"abc", 300, 40);
    field->activate();
    // Drops the selection made by activate; otherwise the backspace below would delete the whole
    // text.
    field->setCaret(0);
    int changes = m_listener.changes;
    // Backspace at 0 changes nothing but is handled.
    EXPECT_TRUE(type(field, 8));
    EXPECT_EQ(field->getText(), L"abc");
    // 127 and other control characters are never inserted; the listener may refuse a character.
    EXPECT_TRUE(type(field, 127));
    // Handled although nothing is inserted, so a discarded character does not go on to the page.
    EXPECT_TRUE(type(field, 7));
    m_listener.refused = L'q';
    EXPECT_TRUE(type(field, L'q'));
    EXPECT_EQ(field->getText(), L"abc");
    // None of the four characters above altered the text, so the listener must not have been told
    // of a change.
    EXPECT_EQ(m_listener.changes, changes);

    EXPECT_FALSE(key(field, IZanUIInputListener::kKeyLeft)) << "left at 0 is the page's";
    EXPECT_TRUE(key(field, IZanUIInputListener::kKeyRight));
    EXPECT_EQ(selection(field), std::make_pair(1, 1));
    // The caret is at 1, so backspace takes the a before it.
    EXPECT_TRUE(type(field, 8));
    EXPECT_EQ(field->getText(), L"bc");
    field->setCaret(2);
    EXPECT_FALSE(key(field, IZanUIInputListener::kKeyRight));
    EXPECT_FALSE(key(field, IZanUIInputListener::kKeyUp)) << "single-line fields leave up and down alone";
    // Delete at the end takes the character before the caret.
    EXPECT_TRUE(key(field, UIComponentTextInput::kKeyDelete));
    EXPECT_EQ(field->getText(), L"b");
    field->setCaret(0);
    // With a character after the caret, Delete takes that one: the b at 0.
    EXPECT_TRUE(key(field, UIComponentTextInput::kKeyDelete));
    EXPECT_EQ(field->getText(), L"");
}

TEST_F(TextInputTest, TheLengthLimit)
{
    UIComponentTextInput* field = make(L"", 400, 40);
    field->setMaxLength(80);
    field->activate();
    // The last 20 of the 100 characters meet a full field and are dropped.
    for (int i = 0; i < 100; ++i) type(field, static_cast<WCHAR>(L'a' + i % 26));
    EXPECT_EQ(field->getTextLength(), 80);
    // A shorter limit cuts the text and brings the caret back.
    field->setMaxLength(10);
    EXPECT_EQ(field->getTextLength(), 10);
    EXPECT_EQ(selection(field).second, 10);

    // Enter inserts two characters in a multi-line field, a carriage return and a line feed. From
    // 78 that gives exactly 80 and fits; from 79 it would give 81, so neither of the two goes in.
    UIComponentTextInput* lines = make(std::wstring(78, L'x'), 400, 200, true);
    lines->setMaxLength(80);
    lines->activate();
    lines->setCaret(78);
    EXPECT_TRUE(type(lines, 13));
    EXPECT_EQ(lines->getTextLength(), 80);
    lines->setText(std::wstring(79, L'x'));
    lines->setCaret(79);
    EXPECT_TRUE(type(lines, 13));
    EXPECT_EQ(lines->getTextLength(), 79) << "Enter is refused from 79 characters on";
}

TEST_F(TextInputTest, TouchesPlaceTheCaretDragSelectAndDoubleTapSelectsAWord)
{
    TestClock clock;
    UIComponentTextInput* field = make(L"one two  three", 400, 40);
    frame();
    field->activate();
    // Beyond the 30 ms in which a touch counts as the activating one and is ignored.
    clock.advance(100);
    // The width of "one ", the left edge of the second word. One pixel further in is still nearest
    // to that edge, so the caret goes to 4.
    LONG beforeTwo = field->textWidth(0, 4);
    EXPECT_TRUE(touch(field, IZanUIInputListener::kTouchPressed, beforeTwo + 1, 10));
    EXPECT_EQ(selection(field), std::make_pair(4, 4));
    EXPECT_TRUE(touch(field, IZanUIInputListener::kTouchDrag, field->textWidth(0, 7), 10));
    // The anchor stays where the press was and the caret alone follows the finger; the end of the
    // drag sets the caret once more.
    EXPECT_EQ(selection(field), std::make_pair(4, 7));
    EXPECT_TRUE(touch(field, IZanUIInputListener::kTouchDragEnded, field->textWidth(0, 6), 10));
    EXPECT_EQ(selection(field), std::make_pair(4, 6));
    EXPECT_FALSE(touch(field, IZanUIInputListener::kTouchDrag, 0, 10)) << "the drag has ended";

    // The word and both its trailing spaces.
    EXPECT_TRUE(touch(field, IZanUIInputListener::kTouchDoubleTap, field->textWidth(0, 5), 10));
    // The word is characters 4 to 6 and the blanks are 7 and 8, so the caret ends at 9, where the
    // next word begins.
    EXPECT_EQ(selection(field), std::make_pair(4, 9));
    // x 450 lies past the field's width of 400.
    EXPECT_FALSE(touch(field, IZanUIInputListener::kTouchPressed, 450, 10)) << "outside the field";
}

TEST_F(TextInputTest, ASingleLineWindowFollowsTheCaret)
{
    // Too long for 200 pixels, so the field shows a window of the text: its single line entry
    // holds the first character shown and the number shown.
    std::wstring text;
    for (int i = 0; i < 40; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    UIComponentTextInput* field = make(text, 200, 40);
    field->activate();
    field->setCaret(0);
    for (int i = 0; i < 40; ++i) {
        // Copied as a number before the key, because the key may move the window.
        int startBefore = field->getLines().front().start;
        key(field, IZanUIInputListener::kKeyRight);
        LONG x = caretX(field);
        ASSERT_LE(x, 200) << "caret " << i + 1;
        const TextInputLine& window = field->getLines().front();
        // When the caret pushes the window on, it lands within two thirds of the width (or the window reached the
        // end of the text).
        if (window.start != startBefore && window.start + window.count < 40) {
            // 200 * 2 / 3 = 133 pixels. Landing well short of the right edge leaves room for
            // several more steps before the window moves again.
            EXPECT_LT(x, 200 * 2 / 3) << i + 1;
        }
    }
    EXPECT_GT(field->getLines().front().start, 0);
    // With the caret at the end, the window reaches exactly to the last character.
    EXPECT_EQ(field->getLines().front().start + field->getLines().front().count, 40);
    // Moving left past the window start leaves up to a third of the width before the caret.
    int start = field->getLines().front().start;
    // One before the first character shown, so the window has to move left.
    field->setCaret(start - 1);
    const TextInputLine& window = field->getLines().front();
    EXPECT_LT(window.start, start - 1);
    EXPECT_LT(field->textWidth(window.start, start - 1 - window.start), 200 / 3);
    // Together with the check above this pins the new start: the characters before the caret take
    // less than 200 / 3 = 66 pixels, and one more would reach 66. The second argument of textWidth
    // is a count, so starting one earlier needs one more.
    EXPECT_GE(field->textWidth(window.start - 1, start - window.start), 200 / 3);
}

TEST_F(TextInputTest, AMaskDrawsAndMeasuresTheMaskCharacter)
{
    // Narrow characters, whose widths differ from those of asterisks, so a field that measured its
    // real text would not match the second one.
    UIComponentTextInput* masked = make(L"il1.!", 300, 40);
    UIComponentTextInput* stars = make(L"*****", 300, 40);
    masked->setMaskChar(L'*');
    EXPECT_EQ(masked->textWidth(0, 5), stars->textWidth(0, 5));
    masked->setCaret(5);
    EXPECT_EQ(caretX(masked), stars->textWidth(0, 5));
    // The mask affects drawing and measuring; the text handed back is the real one.
    EXPECT_EQ(masked->getText(), L"il1.!");
}

TEST_F(TextInputTest, MultiLineWrappingAndVerticalMoves)
{
    UIComponentTextInput* field = make(L"first line\nsecond line here that wraps", 200, 60, true);
    // 60 / 30 = 2 whole lines.
    EXPECT_EQ(field->getVisibleLineCount(), 2);
    const auto& lines = field->getLines();
    ASSERT_GE(lines.size(), 3u);
    // The ten characters before the break are 0 to 9. The break itself, at 10, belongs to neither
    // line, so the next one starts at 11.
    EXPECT_EQ(lines[0], (TextInputLine { 0, 10 }));
    EXPECT_EQ(lines[1].start, 11);
    // The height counts all lines, including those out of view.
    EXPECT_EQ(field->getTextHeight(), static_cast<LONG>(lines.size()) * 30 * kOne);
    field->activate();
    field->setCaret(0);
    EXPECT_FALSE(key(field, IZanUIInputListener::kKeyUp)) << "up in the first line without a selection";
    field->setCaret(3);
    EXPECT_TRUE(key(field, IZanUIInputListener::kKeyDown));
    EXPECT_EQ(field->getFirstVisibleLine(), 0);
    // The caret keeps its sideways place, not its character index. Coming from index 3 it lands
    // near 11 + 3 = 14, but the letters differ in width, so a range is accepted.
    int caret = selection(field).second;
    EXPECT_GE(caret, 11);
    EXPECT_LE(caret, 15);
    // The third line scrolls into view; one line is drawn again for the scroll.
    UINT renders = field->getLineRenderCount();
    EXPECT_TRUE(key(field, IZanUIInputListener::kKeyDown));
    EXPECT_EQ(field->getFirstVisibleLine(), 1);
    // Scrolling by one line keeps the image of the line that stays in view, so at most two line
    // renders are allowed here.
    EXPECT_LE(field->getLineRenderCount() - renders, 2u);
    // Typing a line break makes a new line.
    field->setCaret(field->getTextLength());
    size_t before = field->getLines().size();
    type(field, 13);
    EXPECT_EQ(field->getLines().size(), before + 1);
    // A typed break is stored as a carriage return and a line feed, although the break in the
    // initial text was a lone line feed.
    EXPECT_EQ(field->getText().substr(field->getText().size() - 2), L"\r\n");
}

TEST_F(TextInputTest, AFieldLowerThanOneLineOrNarrowerThanACharacterNeitherDividesByZeroNorLoops)
{
    // 10 / 30 leaves no whole visible line, so the caret move below runs with a line count of 0.
    UIComponentTextInput* low = make(L"some text here", 200, 10, true);
    EXPECT_EQ(low->getVisibleLineCount(), 0);
    low->activate();
    type(low, L'x');
    key(low, IZanUIInputListener::kKeyDown);
    // Activation selected the old text, so the x replaced it even though no line can be shown.
    EXPECT_EQ(low->getText(), L"x");
    UIComponentTextInput* narrow = make(L"wide words", 3, 200, true);
    // Three pixels hold no letter, yet a line takes at least one, so wrapping moves on: four lines
    // for the first word and five for the second, with none for the blank.
    EXPECT_EQ(narrow->getLines().size(), 9u);
    narrow->activate();
    type(narrow, L'W');
    // Height 0 leaves nothing to measure or draw, but typing must still edit the text: the W
    // replaced the selection and the V follows it.
    narrow->setFont(0, L"", false, false, false, false);
    type(narrow, L'V');
    EXPECT_EQ(narrow->getText(), L"WV");
    frame();
}

} // namespace
} // namespace velmora::test
