// Text the document object must refuse or defuse: malformed documents, external entities, entity bombs, deep
// nesting. Every refusal is quiet and leaves an empty document.
#include "DomTestSupport.h"
#include "support/TempDevice.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

using velmora::platform::ComPtr;
using velmora::test::childCount;
using velmora::test::textOf;

namespace {

// Every refusal is checked the same way: S_FALSE as the result, false in the out parameter, no
// children and no root.
class HostileText : public velmora::test::DomFixture {
protected:
    // Loads the text, expecting a refusal that leaves nothing behind.
    void expectRefused(const std::wstring& text, const char* what)
    {
        // Set to true beforehand so that only a value written by the load can satisfy the check.
        VARIANT_BOOL loaded = VARIANT_TRUE;
        EXPECT_EQ(load(text, &loaded), S_FALSE) << what;
        EXPECT_EQ(loaded, VARIANT_FALSE) << what;
        EXPECT_EQ(childCount(m_document.get()), 0) << what;
        ComPtr<IXMLDOMNode> root;
        EXPECT_EQ(m_document->get_documentElement(root.address()), S_FALSE) << what;
    }
};

// Builds large inputs from small pieces; a count of 0 gives an empty text.
std::wstring repeated(const std::wstring& piece, int count)
{
    std::wstring text;
    for (int index = 0; index < count; ++index)
        text += piece;
    return text;
}

// Ten levels of ten references each: 10^9 copies of the innermost text once expanded.
std::wstring billionLaughs(const std::wstring& use)
{
    // Each level refers ten times to the one before it: lol1 stands for 10 copies of "lol", lol2
    // for 100 and lol9 for 10^9, or 3 x 10^9 characters. The document itself stays under a
    // thousand characters, so its own size gives no hint of the result.
    std::wstring text = L"<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        text += L"<!ENTITY lol" + std::to_wstring(level) + L" \""
            + repeated(L"&lol" + std::to_wstring(level - 1) + L";", 10) + L"\">";
    }
    return text + L"]>" + use;
}

// A socket on the loopback interface that no one should ever connect to.
class LoopbackListener {
public:
    LoopbackListener()
    {
        // The socket must not block, because wasContacted calls accept4 when normally nobody has
        // connected and would otherwise wait forever.
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port is left at 0, so the system picks a free one; getsockname then reads it back
        // for url(). Listening lets the kernel complete connections by itself, so an attempt is
        // still queued when the test looks later.
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_socket, 8) != 0
            || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no loopback socket: " << errno;
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(m_socket); }

    std::wstring url() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/secret.ent"; }
    bool wasContacted() const
    {
        int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        // An empty queue is the one outcome that counts as no contact. Any other error counts as
        // contact, so a broken socket fails the test instead of passing it.
        if (connection < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        close(connection);
        return true;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Watches a file for anyone opening or reading it.
class OpenWatch {
public:
    // The watch sees only what happens after it is added, so the file has to exist and be fully
    // written before this object is made.
    explicit OpenWatch(const std::string& path)
        : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (inotify_add_watch(m_inotify, path.c_str(), IN_OPEN | IN_ACCESS) < 0) ADD_FAILURE() << "no watch";
    }
    ~OpenWatch() { close(m_inotify); }

    bool sawAccess() const
    {
        char events[4096];
        // With nothing recorded the non-blocking read fails with -1. Reading takes the events out
        // of the queue, so a second call reports only newer ones.
        return read(m_inotify, events, sizeof events) > 0;
    }

private:
    int m_inotify;
};

} // namespace

TEST_F(HostileText, MalformedTextIsRefused)
{
    // The null character case gives its length of 10, counting 3 for the opening tag, 3 for x,
    // null and y, and 4 for the closing tag. Without the length the string would end at the null
    // and merely be an unclosed element.
    const struct {
        const char* what;
        std::wstring text;
    } cases[] = {
        { "empty", L"" },
        { "no markup", L"just words" },
        { "unclosed", L"<a><b></b>" },
        { "crossed", L"<a><b></a></b>" },
        { "two roots", L"<a/><b/>" },
        { "undeclared entity", L"<a>&nowhere;</a>" },
        { "repeated attribute", L"<a x=\"1\" x=\"2\"/>" },
        { "'<' in an attribute", L"<a x=\"<\"/>" },
        { "a null character", std::wstring(L"<a>x\0y</a>", 10) },
        { "text after the root", L"<a/>tail" },
    };
    for (const auto& malformed : cases)
        expectRefused(malformed.text, malformed.what);

    // Called directly because load always makes a BSTR from its text and so cannot pass a null
    // one.
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(m_document->loadXML(nullptr, &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
}

TEST_F(HostileText, ExternalEntitiesAndDtdsAreNeverRead)
{
    velmora::test::TempDevice folder;
    std::string secret = folder.write("secret.ent", "SECRET").string();
    std::wstring file = L"file://" + std::wstring(secret.begin(), secret.end());
    // Created after the write above, whose own opening of the file would otherwise be recorded as
    // an access.
    OpenWatch watch(secret);
    LoopbackListener listener;

    for (const std::wstring& source : { file, listener.url() }) {
        // These are the four ways a document can point outside: a general entity used in the text,
        // a parameter entity used in the DTD, and a whole DTD named by a system or a public
        // identifier.
        const std::wstring documents[] = {
            L"<!DOCTYPE a [<!ENTITY e SYSTEM \"" + source + L"\">]><a>[&e;]</a>",
            L"<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + source + L"\"> %p;]><a>[]</a>",
            L"<!DOCTYPE a SYSTEM \"" + source + L"\"><a>[]</a>",
            L"<!DOCTYPE a PUBLIC \"-//x//y\" \"" + source + L"\"><a>[]</a>",
        };
        for (const std::wstring& text : documents) {
            // The documents are accepted, not refused. The brackets make the difference visible:
            // "[]" means the reference gave nothing, while a file that was read would give
            // "[SECRET]".
            ASSERT_EQ(load(text), S_OK);
            ComPtr<IXMLDOMNode> root;
            ASSERT_EQ(m_document->get_documentElement(root.address()), S_OK);
            EXPECT_EQ(textOf(root.get()), L"[]");
        }
    }
    // Checked once after all eight loads, two sources with four documents each. This also catches
    // a read whose content never reached the tree.
    EXPECT_FALSE(watch.sawAccess());
    EXPECT_FALSE(listener.wasContacted());
}

TEST_F(HostileText, EntityBombsAreRefused)
{
    // Used 10000 times, these 10000 characters grow to 10^8, although the document holds only
    // about 60000. No entity is nested here, so a limit on depth alone would not stop it.
    std::wstring big = repeated(L"x", 10000);
    // Here the bulk sits in an attribute of a repeated element, so counting only the expanded text
    // between tags would miss it.
    std::wstring element = L"<b c=\"" + big + L"\"/>";
    const struct {
        const char* what;
        std::wstring text;
    } cases[] = {
        { "nested references in text", billionLaughs(L"<lolz>&lol9;</lolz>") },
        { "nested references in an attribute", billionLaughs(L"<lolz a=\"&lol9;\"/>") },
        { "one large entity used often",
            L"<!DOCTYPE a [<!ENTITY big \"" + big + L"\">]><a>" + repeated(L"&big;", 10000) + L"</a>" },
        { "elements with large attributes used often",
            L"<!DOCTYPE a [<!ENTITY el '" + element + L"'>]><a>" + repeated(L"&el;", 10000) + L"</a>" },
    };
    for (const auto& bomb : cases)
        expectRefused(bomb.text, bomb.what);
}

TEST_F(HostileText, EntitiesWithinTheBudgetAreExpanded)
{
    // The counterpart to the bombs: 500 uses of 1000 characters give 500000, which must load
    // completely. A stricter limit would show here.
    std::wstring piece = repeated(L"y", 1000);
    ASSERT_EQ(load(L"<!DOCTYPE a [<!ENTITY p \"" + piece + L"\">]><a>" + repeated(L"&p;", 500) + L"</a>"), S_OK);
    ComPtr<IXMLDOMNode> root;
    ASSERT_EQ(m_document->get_documentElement(root.address()), S_OK);
    // All 500 expansions have to join into a single text node instead of one node per reference.
    EXPECT_EQ(childCount(root.get()), 1);
    EXPECT_EQ(textOf(root.get()), repeated(piece, 500));
}

TEST_F(HostileText, DeepNestingIsRefusedWithoutACrash)
{
    // Both forms matter: the closed one would be a valid tree if depth were no concern, while the
    // unclosed one must be given up while its elements are still open.
    expectRefused(repeated(L"<a>", 100000) + repeated(L"</a>", 100000), "100000 levels");
    expectRefused(repeated(L"<a>", 100000), "100000 unclosed levels");
    // Ordinary depth must still load, so a limit has to lie above 200 levels.
    EXPECT_EQ(load(repeated(L"<a>", 200) + repeated(L"</a>", 200)), S_OK);
}

TEST_F(HostileText, RefusalsPrintNothing)
{
    // Both streams are captured before the first load, since a parser may report its errors on
    // either. The results of the loads are ignored because only the silence counts here.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    load(L"<a><b></a>");
    load(L"<a>&nowhere;</a>");
    load(billionLaughs(L"<lolz>&lol9;</lolz>"));
    load(repeated(L"<a>", 1000));
    // This load and the next are not refusals: an external entity is skipped and an unknown
    // encoding is ignored. Both could still draw a warning, which must not be printed either.
    load(L"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///nonexistent/x\">]><a>&e;</a>");
    load(L"<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
