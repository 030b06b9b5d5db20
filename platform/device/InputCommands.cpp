// velmora-device tap, drag, hold, key, type: input for the running main program, given to its screen exactly as
// the stylus and the keyboard give it.
#include "device/DeviceCommand.h"
#include "platform/utf.h"
#include "present/KeyboardMapping.h"
#include "present/PresentationClient.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::device {

namespace {

using velmora::platform::KeyboardMapping;
using velmora::platform::KeyStroke;
using velmora::platform::PresentationClient;
using velmora::platform::PresentRequest;
using velmora::platform::PresentRequestKind;

// Longest wait for the answer to a single event. A long drag may take far more in total, because
// each event it sends gets a fresh two seconds.
constexpr std::chrono::milliseconds s_answerWait { 2000 };
// Upper limit in milliseconds for drag and hold. The usage messages of both spell out 60000, so
// text and constant must change together.
constexpr long s_longestGesture = 60000;
constexpr long s_defaultDrag = 300;
// A drag moves in steps of about one frame.
constexpr long s_dragStep = 16;
// Limits are symmetric: -32767 to 32767 is accepted, and -32768 is refused. Negative points are
// valid input.
constexpr long s_largestCoordinate = 32767;

// Reads the whole text as one decimal number. from_chars takes a minus sign but no plus sign or
// leading blank, and it reports empty or overflowing text as an error.
std::optional<long> number(const std::string& text, long lowest, long highest)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" parses as 12 but stops before the "a", so
    // it gives no number.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<long> coordinate(const std::string& text)
{
    return number(text, -s_largestCoordinate, s_largestCoordinate);
}

// The session with the main program's screen; every event waits for its answer, so events arrive in order and
// the command ends only when the windows have them.
class InputSession {
public:
    // Must return true before send or strokes is called, since both rely on m_client holding a
    // connection. On failure the reason has already been printed, so callers just return 1.
    bool open()
    {
        std::string problem;
        m_client = PresentationClient::connect(&problem);
        if (!m_client) std::fprintf(stderr, "velmora-device: %s\n", problem.c_str());
        return m_client.has_value();
    }

    // Sends one event and blocks until it is answered or the wait runs out. Stylus events use x
    // and y and leave value at 0; key and character events do the reverse. A failure is printed
    // here, so callers need no message of their own.
    bool send(PresentRequestKind kind, long x = 0, long y = 0, unsigned value = 0)
    {
        PresentRequest request;
        request.kind = kind;
        // The narrowing loses nothing for stylus points, because coordinate() has already bounded
        // them to 32767 either way.
        request.x = static_cast<std::int32_t>(x);
        request.y = static_cast<std::int32_t>(y);
        request.value = value;
        DWORD error = m_client->ask(request, s_answerWait);
        if (error == ERROR_SUCCESS) return true;
        std::fprintf(stderr, "velmora-device: %s\n", PresentationClient::describe(error).c_str());
        return false;
    }

    // Sends the strokes in order and stops at the first failure, so later strokes are not sent
    // after one that went unanswered.
    bool strokes(const std::vector<KeyStroke>& strokes)
    {
        for (const KeyStroke& stroke : strokes) {
            // A stroke that is neither a key press nor a key release goes out as a character.
            PresentRequestKind kind = stroke.kind == KeyStroke::Kind::KeyDown ? PresentRequestKind::KeyDown
                : stroke.kind == KeyStroke::Kind::KeyUp                       ? PresentRequestKind::KeyUp
                                                                              : PresentRequestKind::Character;
            if (!send(kind, 0, 0, stroke.value)) return false;
        }
        return true;
    }

private:
    std::optional<PresentationClient> m_client;
};

// Turns the outcome of the last send into the exit code: 0 when it was answered, 1 when it was
// not.
int finish(bool sent)
{
    return sent ? 0 : 1;
}

void pause(long milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Checks the arguments, then the device, and connects last, so a mistyped command sends no input.
// The other input commands keep this order.
int runTap(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    // The count is tested before args is indexed; a wrong count leaves both values empty and ends
    // in the usage message below.
    std::optional<long> x = args.size() == 2 ? coordinate(args[0]) : std::nullopt;
    std::optional<long> y = args.size() == 2 ? coordinate(args[1]) : std::nullopt;
    if (!x || !y) return fail("usage: velmora-device tap X Y (device-screen pixels)");
    if (!requireDevice(context)) return 2;
    InputSession session;
    if (!session.open()) return 1;
    // The && sends the lift only after the press was answered.
    return finish(
        session.send(PresentRequestKind::StylusDown, *x, *y) && session.send(PresentRequestKind::StylusUp, *x, *y));
}

// Presses at the first point, moves in a straight line to the second in equal timed steps, and
// lifts there.
int runDrag(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    std::vector<std::optional<long>> points;
    // Stops at four points, so an optional fifth argument is left for the duration. With fewer
    // arguments points is shorter than four, which the count check in valid catches before points
    // is indexed.
    for (size_t index = 0; index < 4 && index < args.size(); ++index)
        points.push_back(coordinate(args[index]));
    std::optional<long> duration = args.size() == 5 ? number(args[4], 0, s_longestGesture) : s_defaultDrag;
    bool valid = (args.size() == 4 || args.size() == 5) && duration
        && std::all_of(
            points.begin(), points.end(), [](const std::optional<long>& value) { return value.has_value(); });
    if (!valid) return fail("usage: velmora-device drag X1 Y1 X2 Y2 [MS] (device-screen pixels, 0 to 60000 ms)");
    if (!requireDevice(context)) return 2;
    long x1 = *points[0], y1 = *points[1], x2 = *points[2], y2 = *points[3];
    InputSession session;
    if (!session.open() || !session.send(PresentRequestKind::StylusDown, x1, y1)) return 1;
    // Whole steps only, and at least one, which also keeps the divisions below from dividing by
    // zero. The default 300 ms gives 300 / 16 = 18 steps; a duration of 0 gives one step without a
    // wait.
    long steps = std::max(1L, *duration / s_dragStep);
    for (long step = 1; step <= steps; ++step) {
        // Integer division rounds the wait down: 300 / 18 is 16 ms, so the waits ask for 288 ms in
        // all. Time spent on the answers comes on top.
        pause(*duration / steps);
        // Multiplying before dividing keeps rounding errors from adding up and makes the last step
        // land exactly on the second point. From 0 to 100 in 18 steps, step 1 gives 100 / 18 = 5
        // and step 18 gives 100. The largest product, 65534 * 3750, still fits in 32 bits.
        if (!session.send(PresentRequestKind::StylusMove, x1 + (x2 - x1) * step / steps, y1 + (y2 - y1) * step / steps))
            return 1;
    }
    return finish(session.send(PresentRequestKind::StylusUp, x2, y2));
}

int runHold(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    std::optional<long> x = args.size() == 3 ? coordinate(args[0]) : std::nullopt;
    std::optional<long> y = args.size() == 3 ? coordinate(args[1]) : std::nullopt;
    std::optional<long> duration = args.size() == 3 ? number(args[2], 0, s_longestGesture) : std::nullopt;
    if (!x || !y || !duration) return fail("usage: velmora-device hold X Y MS (device-screen pixels, 0 to 60000 ms)");
    if (!requireDevice(context)) return 2;
    InputSession session;
    if (!session.open() || !session.send(PresentRequestKind::StylusDown, *x, *y)) return 1;
    // The wait starts once the press has been answered, so a slow answer does not shorten the
    // hold.
    pause(*duration);
    return finish(session.send(PresentRequestKind::StylusUp, *x, *y));
}

// Looks up every name before connecting, so an unknown last name means that none of the earlier
// keys is pressed.
int runKey(const CommandContext& context)
{
    if (context.args.empty())
        return fail("usage: velmora-device key NAME... (RETURN, ESCAPE, LEFT, F1, A, left-soft, ...)");
    std::vector<KeyStroke> strokes;
    for (const std::string& name : context.args) {
        std::optional<UINT> key = KeyboardMapping::virtualKeyByName(name);
        if (!key) return fail("key: '" + name + "' is no key name (RETURN, ESCAPE, LEFT, F1, A, left-soft, ...)");
        // Each key is released before the next is pressed: "A LEFT" becomes A down, A up, LEFT
        // down, LEFT up. Keys therefore can't be held together.
        strokes.push_back({ KeyStroke::Kind::KeyDown, *key });
        strokes.push_back({ KeyStroke::Kind::KeyUp, *key });
    }
    if (!requireDevice(context)) return 2;
    InputSession session;
    return session.open() ? finish(session.strokes(strokes)) : 1;
}

// The text with its escapes: \n Enter, \b Backspace, \t Tab, \\ a backslash. None for an unknown escape.
std::optional<std::u32string> typedText(const std::vector<std::string>& words)
{
    std::string joined;
    // Puts one blank between words. Empty words at the start add nothing, while an empty word
    // further on leaves two blanks in a row.
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    // Checked before the conversion, so malformed bytes are refused rather than typed as something
    // else.
    if (!velmora::platform::isValidUtf8(joined)) return std::nullopt;
    std::wstring wide = velmora::platform::fromUtf8(joined);
    std::u32string text;
    for (size_t index = 0; index < wide.size(); ++index) {
        char32_t character = static_cast<char32_t>(wide[index]);
        if (character != U'\\') {
            text.push_back(character);
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end has none, and
        // the whole text is refused.
        if (++index == wide.size()) return std::nullopt;
        switch (wide[index]) {
        case L'n':
        case L'r':
            // Enter is typed as a carriage return, so the two characters \n in the argument become
            // one '\r'. \r is accepted as well.
            text.push_back(U'\r');
            break;
        case L'b':
            text.push_back(U'\b');
            break;
        case L't':
            text.push_back(U'\t');
            break;
        case L'\\':
            text.push_back(U'\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

int runType(const CommandContext& context)
{
    std::optional<std::u32string> text = context.args.empty() ? std::nullopt : typedText(context.args);
    if (!text)
        return fail("usage: velmora-device type TEXT... (UTF-8; \\n Enter, \\b Backspace, \\t Tab, \\\\ a backslash)");
    // All strokes are gathered before connecting; one character may yield several. An empty
    // argument gives no strokes, and the command then succeeds once it has connected.
    std::vector<KeyStroke> strokes;
    for (char32_t character : *text) {
        std::vector<KeyStroke> more = KeyboardMapping::strokesFor(character);
        strokes.insert(strokes.end(), more.begin(), more.end());
    }
    if (!requireDevice(context)) return 2;
    InputSession session;
    return session.open() ? finish(session.strokes(strokes)) : 1;
}

const DeviceCommand tapCommand("tap", "  tap X Y                  a stylus tap at a device-screen point\n", runTap);
// The 300 in this text repeats s_defaultDrag and has to follow it.
const DeviceCommand dragCommand(
    "drag", "  drag X1 Y1 X2 Y2 [MS]    press, move to the second point within MS (300), lift\n", runDrag);
const DeviceCommand holdCommand("hold", "  hold X Y MS              press the stylus for MS milliseconds\n", runHold);
const DeviceCommand keyCommand("key",
    "  key NAME...              press and release keys (RETURN, ESCAPE, LEFT, F1, A,\n"
    "                           left-soft, right-soft, ...)\n",
    runKey);
const DeviceCommand typeCommand(
    "type", "  type TEXT...             type text (\\n Enter, \\b Backspace, \\t Tab, \\\\ \\)\n", runType);

} // namespace

} // namespace velmora::device
