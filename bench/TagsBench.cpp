// Reading title, artist, album and duration from a generated library of MP3, M4A and WMA files: these parsers
// against TagLib, warmed up and then in alternating rounds over the same files. The files are copies of three
// encoded ones whose tags are rewritten in place (same length), so every file has its own tags. The last line is
// "tags ratio taglib/ours: X" (TagLib's time over ours).
#include "music/tags/MediaTagInfo.h"
#include "music/tags/MediaTypeTable.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <platform/utf.h>
#include <string>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Three formats make 2100 files in all. The copy number is written with six digits, so this must
// not go above 1,000,000.
constexpr int kCopiesPerFormat = 700;
constexpr int kRounds = 5;
// As long as the digits that replace it, so a rewrite moves no byte and the sizes and offsets
// stored in the files stay true.
constexpr const char* kMarker = "000000";

// One kind of test file: the extension, from which ffmpeg also picks the container, and the
// encoder options.
struct Format {
    const char* extension;
    const char* codec;
};

const Format kFormats[] = {
    { "mp3", "-c:a libmp3lame -b:a 128k -id3v2_version 3" },
    { "m4a", "-c:a aac -b:a 96k" },
    { "wma", "-c:a wmav2 -b:a 96k" },
};

// Reads the whole file unchanged; one that cannot be opened gives an empty string.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces every marker, narrow and UTF-16LE, with the copy's six digits.
void rewriteMarkers(std::string& bytes, const std::string& digits)
{
    // The UTF-16LE forms put a zero byte after each digit, so "01" becomes 30 00 31 00 in hex. WMA
    // keeps its tag text this way.
    std::string wideMarker;
    std::string wideDigits;
    for (size_t index = 0; index < digits.size(); ++index) {
        wideMarker += { kMarker[index], '\0' };
        wideDigits += { digits[index], '\0' };
    }
    // The search goes on behind the text just written. Copy 0 has the digits "000000", equal to
    // the marker, and searching again from the same place would never end. The narrow pass leaves
    // wide markers alone, because zero bytes separate their digits.
    for (const auto& [from, to] : { std::pair { std::string(kMarker), digits }, std::pair { wideMarker, wideDigits } })
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
}

// Three lists in step: one index means the same file in each. TagLib opens the host path,
// readMediaInfo the device path, and both titles are checked against the expected one.
struct Library {
    std::vector<fs::path> hostPaths;
    std::vector<std::wstring> devicePaths;
    std::vector<std::string> expectedTitles;
};

// Encodes one base file per format and writes the copies from its bytes, so ffmpeg runs three
// times instead of 2100. The base files stay outside "lib" and out of the lists. On false the
// library may be partly filled.
bool makeLibrary(const fs::path& root, Library& library)
{
    fs::create_directories(root / "lib");
    for (const Format& format : kFormats) {
        fs::path base = root / (std::string("base.") + format.extension);
        // Three seconds of a stereo tone with the marker in title, artist and album. Copy 42 turns
        // "Title000000" into "Title000042".
        std::string command = std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                          "sine=frequency=440:duration=3:sample_rate=44100 -ac 2 ")
            + format.codec + " -metadata title=Title" + kMarker + " -metadata artist=Artist" + kMarker
            + " -metadata album=Album" + kMarker + " '" + base.string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_tags: ffmpeg could not make the %s file\n", format.extension);
            return false;
        }
        std::string bytes = readBytes(base);
        for (int copy = 0; copy < kCopiesPerFormat; ++copy) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%06d", copy);
            // Each copy starts from the untouched base bytes, since a rewritten text no longer
            // holds the marker for the next copy to find.
            std::string rewritten = bytes;
            rewriteMarkers(rewritten, digits);
            std::string name = std::string(digits) + "." + format.extension;
            // The temporary stream closes at the end of this statement, so the file is complete
            // before anything reads it.
            std::ofstream(root / "lib" / name, std::ios::binary) << rewritten;
            library.hostPaths.push_back(root / "lib" / name);
            library.devicePaths.push_back(L"\\lib\\" + velmora::platform::fromUtf8(name));
            library.expectedTitles.push_back(std::string("Title") + digits);
        }
    }
    return true;
}

// The result of one reader going once over the whole library. The two counts show whether it
// really found the tags, so that a reader is not fast merely by failing.
struct Pass {
    double seconds = 0;
    int titlesRight = 0;
    int withDuration = 0;
    size_t textBytes = 0;
};

// Conversion, title check and freeing all lie inside the timed part, as their counterparts do in
// readTagLib.
Pass readOurs(const Library& library)
{
    Pass pass;
    auto start = std::chrono::steady_clock::now();
    for (size_t index = 0; index < library.devicePaths.size(); ++index) {
        // Zeroed afresh for each file, so nothing of the previous file's tags can be counted for
        // this one.
        MediaTagInfo tags {};
        DWORD kind = 0;
        const std::wstring& path = library.devicePaths[index];
        readMediaInfo(path.c_str(), path.size(), &kind, &tags);
        pass.textBytes += tags.title.size() + tags.artist.size() + tags.album.size();
        if (velmora::platform::toUtf8(tags.title) == library.expectedTitles[index]) ++pass.titlesRight;
        if (tags.duration > 0) ++pass.withDuration;
        freeMediaTagInfo(&tags);
    }
    pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return pass;
}

// A file that TagLib cannot open or that has no tag adds to the time but to none of the counts.
// The FileRef is destroyed at the end of each turn, so its cleanup is timed too.
Pass readTagLib(const Library& library)
{
    Pass pass;
    auto start = std::chrono::steady_clock::now();
    for (size_t index = 0; index < library.hostPaths.size(); ++index) {
        TagLib::FileRef file(library.hostPaths[index].c_str());
        if (file.isNull() || !file.tag()) continue;
        TagLib::String title = file.tag()->title();
        pass.textBytes += title.size() + file.tag()->artist().size() + file.tag()->album().size();
        // The argument true asks for UTF-8, the encoding of the expected titles.
        if (title.to8Bit(true) == library.expectedTitles[index]) ++pass.titlesRight;
        if (file.audioProperties() && file.audioProperties()->lengthInMilliseconds() > 0) ++pass.withDuration;
    }
    pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return pass;
}

} // namespace

int main()
{
    velmora::test::TempDevice device;
    Library library;
    if (!makeLibrary(device.root(), library)) return 1;
    const int files = static_cast<int>(library.devicePaths.size());
    std::printf("library: %d files (%d each of mp3, m4a, wma)\n", files, kCopiesPerFormat);

    // Warm-up: the page cache and both readers' first-use costs.
    readOurs(library);
    readTagLib(library);

    std::printf("%-6s %12s %12s %14s %14s\n", "round", "ours ms", "taglib ms", "ours titles", "taglib titles");
    double ours = 0;
    double taglib = 0;
    // Counting from 1 puts these parsers first in rounds 1, 3 and 5 and TagLib first in rounds 2
    // and 4.
    for (int round = 1; round <= kRounds; ++round) {
        // Alternating which goes first, so neither always reads right after the other.
        Pass first = round % 2 ? readOurs(library) : readTagLib(library);
        Pass second = round % 2 ? readTagLib(library) : readOurs(library);
        // Maps run order back to reader, so the sums and columns stay with the same reader
        // whichever went first.
        const Pass& oursPass = round % 2 ? first : second;
        const Pass& taglibPass = round % 2 ? second : first;
        ours += oursPass.seconds;
        taglib += taglibPass.seconds;
        std::printf("%-6d %12.1f %12.1f %9d/%-4d %9d/%-4d\n", round, oursPass.seconds * 1000, taglibPass.seconds * 1000,
            oursPass.titlesRight, files, taglibPass.titlesRight, files);
        // The files do not change between rounds, so the duration counts are printed once.
        if (round == kRounds)
            std::printf(
                "with a duration: ours %d, taglib %d of %d\n", oursPass.withDuration, taglibPass.withDuration, files);
    }
    // A total of 1.05 s over 5 rounds is 0.21 s a round, and over 2100 files 100 us each.
    std::printf(
        "per file: ours %.1f us, taglib %.1f us\n", ours / kRounds / files * 1e6, taglib / kRounds / files * 1e6);
    // Both sums cover the same rounds and files, so they divide directly: 2.1 s against 1.05 s
    // gives 2.00, and above 1 TagLib was the slower.
    std::printf("tags ratio taglib/ours: %.2f\n", taglib / ours);
    return 0;
}
