// Every input of the fuzz corpora, read as a file by the parser of its corpus, ends with a clear status.
#include "TagTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace velmora::test;

namespace {

TEST(FuzzCorpusTest, EveryInputGivesAClearStatus)
{
    struct Corpus {
        const char* folder;
        const char* fileName;
    } corpora[] = {
        { "id3", "input.aac" },
        { "mpeg", "input.mp3" },
        { "mp4", "input.m4a" },
        { "wave", "input.wav" },
        { "asf", "input.wma" },
    };
    TagFiles files;
    size_t inputs = 0;
    for (const Corpus& corpus : corpora) {
        // A missing corpus folder makes the iterator throw, which fails the test instead of
        // passing over that parser.
        for (const auto& entry :
            std::filesystem::directory_iterator(std::filesystem::path(VELMORA_FUZZ_CORPUS_DIR) / corpus.folder)) {
            std::ifstream input(entry.path(), std::ios::binary);
            // The extra parentheses around the first argument keep this from being read as a
            // function declaration.
            std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
            DWORD status = files.parse(corpus.fileName, bytes).tags.status;
            EXPECT_TRUE(status == kTagStatusAudio || status == kTagStatusVideo || status == kTagStatusFailed)
                << entry.path() << " status " << status;
            ++inputs;
        }
    }
    // Guards against a run that passes because the folders are empty. It compares the total with
    // the number of corpora, five, so one empty folder can go unnoticed if the others hold enough.
    EXPECT_GE(inputs, std::size(corpora));
}

} // namespace
