// Which parser reads which file, and making one.
#pragma once

#include "music/tags/IZanParser.h"

#include <memory>
#include <platform/types.h>

// Parser kinds.
constexpr int kParserFromPath = 0;
constexpr int kParserMp3 = 1;
constexpr int kParserMp4 = 2;
constexpr int kParserId3 = 3;
constexpr int kParserAsf = 4;
constexpr int kParserAsfLast = 6;
constexpr int kParserWave = 7;

// By the path's type (its first 260 characters): kParserMp3 for mp3 and mp3d, kParserMp4 for the MP4 family,
// kParserId3 for aac, kParserAsf for asf, wma and wmv, kParserWave for wav and wave; 0 otherwise.
int parserKindForType(const wchar_t* path);
// A parser of the kind (kParserFromPath: the path's) over the file. E_INVALIDARG for a null path or out pointer,
// or a kind without a parser.
HRESULT createParser(std::unique_ptr<IZanParser>* parser, const wchar_t* path, int kind);
// An ID3 parser over a block that the caller keeps alive while it parses. E_INVALIDARG for a null block or out
// pointer, E_NOTIMPL for a kind other than kParserId3.
HRESULT createId3ParserOverMemory(std::unique_ptr<IZanParser>* parser, const BYTE* data, size_t size, int kind);
// Parses the file with the parser of its path; E_FAIL for a null path or record.
HRESULT readTagsWithParser(const wchar_t* path, MediaTagInfo* record);
