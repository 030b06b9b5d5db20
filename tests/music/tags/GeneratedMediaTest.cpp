// The parsers on files that ffmpeg made at test time (tests/media/make-test-media.sh), checked against the values
// the generator wrote.
#include "music/tags/Id3Genres.h"
#include "music/tags/MediaTypeTable.h"
#include "support/TempDevice.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <platform/utf.h>
#include <sstream>
#include <unistd.h>

using velmora::platform::fromUtf8;

namespace {

namespace fs = std::filesystem;

// One row of the manifest, in the order of its columns after the file name; readManifest() fills
// it by position, so the order of the members matters.
struct Written {
    std::wstring title;
    std::wstring artist;
    std::wstring album;
    int track = 0;
    std::wstring genre;
    int seconds = 0;
};

// Looks for an executable in the folders of PATH without starting it. An unset PATH is taken as
// empty and gives false, and empty entries are passed over.
bool ffmpegInstalled()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / "ffmpeg").c_str(), X_OK) == 0) return true;
    return false;
}

// A manifest that cannot be opened gives an empty map, which SetUp() takes as the sign that no
// media were made. If a file name is repeated, its later row wins.
std::map<std::string, Written> readManifest()
{
    std::map<std::string, Written> files;
    std::ifstream manifest(fs::path(VELMORA_TEST_MEDIA_DIR) / "media.tsv");
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');)
            fields.push_back(field);
        // Short rows are filled up with empty strings so that the indexes up to 6 exist; an empty
        // number then reads as 0.
        fields.resize(7);
        files[fields[0]] = { fromUtf8(fields[1]), fromUtf8(fields[2]), fromUtf8(fields[3]),
            std::atoi(fields[4].c_str()), fromUtf8(fields[5]), std::atoi(fields[6].c_str()) };
    }
    return files;
}

class GeneratedMediaTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_written = readManifest();
        // The manifest is looked at first, so files made earlier are tested even where ffmpeg is
        // gone. Without them, a missing ffmpeg skips the test, while an installed one means the
        // generating step was not run and is a failure. Either way the test body does not run.
        if (!m_written.empty()) return;
        if (!ffmpegInstalled()) GTEST_SKIP() << "ffmpeg is missing, so the generated media files were not made";
        FAIL() << "no media.tsv in " << VELMORA_TEST_MEDIA_DIR
               << ": run the test-media-generate test first (ctest does)";
    }

    // Reads the generated file through a device that holds a copy of it.
    MediaTagInfo read(const std::string& name, DWORD* kind)
    {
        // copy_file throws if the target exists, so a test can read a given name once.
        fs::copy_file(fs::path(VELMORA_TEST_MEDIA_DIR) / name, m_device.root() / name);
        std::wstring path = L"\\" + fromUtf8(name);
        MediaTagInfo tags {};
        EXPECT_EQ(readMediaInfo(path.c_str(), path.size(), kind, &tags), S_OK) << name;
        return tags;
    }

    std::map<std::string, Written> m_written;
    velmora::test::TempDevice m_device;
};

TEST_F(GeneratedMediaTest, TagsAreThoseTheGeneratorWrote)
{
    // Bits that are combined to say which fields of a file are compared. The 2.4 file leaves out
    // Texts because its title comes back shortened, which the next test checks.
    enum Check { Texts = 1, Album = 2, Track = 4, Genre = 8 };
    struct Case {
        const char* file;
        DWORD kind;
        DWORD status;
        int checks;
    } cases[] = {
        { "tone.mp3", kMediaKindAudio, kTagStatusAudio, Texts | Album | Track | Genre },
        { "tone-v24.mp3", kMediaKindAudio, kTagStatusAudio, Album | Track | Genre },
        // ffmpeg writes the genre of MP4 files as text (©gen), which these files are not read for.
        { "tone.m4a", kMediaKindAudio, kTagStatusAudio, Texts | Album | Track },
        { "tone.mp4", kMediaKindAudio, kTagStatusAudio, Texts | Album | Track },
        { "clip.mp4", kMediaKindVideo, kTagStatusVideo, Texts },
        { "tone.wma", kMediaKindAudio, kTagStatusAudio, Texts | Album | Track | Genre },
        { "clip.asf", kMediaKindVideo, kTagStatusVideo, Texts },
        { "tone.wav", kMediaKindSoundFile, kTagStatusAudio, 0 },
    };
    for (const Case& test : cases) {
        // Without this stop, the operator[] below would add an empty row for an unknown name and
        // the comparisons would run against blanks.
        ASSERT_TRUE(m_written.count(test.file)) << test.file;
        const Written& written = m_written[test.file];
        DWORD kind = 0;
        MediaTagInfo tags = read(test.file, &kind);
        EXPECT_EQ(kind, test.kind) << test.file;
        EXPECT_EQ(tags.status, test.status) << test.file;
        // Encoders pad the start and end of the audio: a second either way.
        EXPECT_NEAR(tags.duration, written.seconds, 1) << test.file;
        if (test.checks & Texts) {
            EXPECT_EQ(tags.title, written.title) << test.file;
            EXPECT_EQ(tags.artist, written.artist) << test.file;
        }
        if (test.checks & Album) {
            EXPECT_EQ(tags.album, written.album) << test.file;
        }
        if (test.checks & Track) {
            EXPECT_EQ(tags.trackNumber, written.track) << test.file;
        }
        if (test.checks & Genre) {
            // The manifest holds the genre as text and the record as an index, so the name is
            // looked up first: Rock becomes 17.
            EXPECT_EQ(tags.genre, genreIndexByName(written.genre)) << test.file;
        }
    }
}

TEST_F(GeneratedMediaTest, Version1TagIsReadWhenTheLeadingTagIsVersion24)
{
    DWORD kind = 0;
    MediaTagInfo tags = read("tone-v24.mp3", &kind);
    // Version 1 holds 30 bytes of the title: the version 2.4 tag, which holds all of it, was not read.
    EXPECT_EQ(tags.title, m_written["tone-v24.mp3"].title.substr(0, 30));
    EXPECT_EQ(tags.artist, m_written["tone-v24.mp3"].artist);
}

TEST_F(GeneratedMediaTest, DeviceToolPrintsOneLinePerFileAndKeepsGoing)
{
    fs::path folder = m_device.root() / "collection";
    fs::create_directories(folder);
    // The new name has a space, a colon, an accent and an upper-case extension, so it tests that
    // the tool passes such paths through and still sees an mp3.
    fs::copy_file(fs::path(VELMORA_TEST_MEDIA_DIR) / "tone.mp3", folder / "Café: Song.MP3");
    std::ofstream(folder / "damaged.m4a", std::ios::binary) << "garbage, not an atom tree";
    std::vector<std::string> arguments
        = { VELMORA_DEVICE_TOOL, "tags", (folder / "Café: Song.MP3").string(), (folder / "damaged.m4a").string(),
              (folder / "missing.wma").string(), std::string(VELMORA_TEST_MEDIA_DIR) + "/tone.wma" };
    std::string out;
    // The exit code 1 reports that something failed, though the files after the bad ones are still
    // handled, as the fourth line shows.
    EXPECT_EQ(velmora::test::runProgram(arguments, &out), 1);
    std::vector<std::string> lines;
    std::stringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << out;
    // Finding the text at position 0 means the line starts with it. The + 2 steps over the program
    // and its "tags" command, so the lines must come in the order of the paths.
    for (size_t index = 0; index < lines.size(); ++index)
        EXPECT_EQ(lines[index].rfind(arguments[index + 2] + "\t", 0), 0u) << lines[index];
    EXPECT_NE(lines[0].find("\ttype=17 (mp3)\tkind=0x1\tresult=0x00000000\tstatus=0\ttitle=Harbour Lights\t"
                            "artist=Café Tramontane\talbum=Coastal Roads\ttrack=3\tgenre=17 (Rock)\tduration="),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("\tstatus=5\t"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\terror=not a file"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("\ttitle=Lanterns\tartist=Émile Berg\t"), std::string::npos) << lines[3];

    // The last argument is the good wma file: alone it gives 0, so the 1 above came from the other
    // paths. No path at all gives 2.
    EXPECT_EQ(velmora::test::runProgram({ VELMORA_DEVICE_TOOL, "tags", arguments[5] }, &out), 0);
    EXPECT_EQ(velmora::test::runProgram({ VELMORA_DEVICE_TOOL, "tags" }, &out), 2);
}

} // namespace
