/*
 * Picks a tag parser by the media type of a path, builds it and runs it. readTagsWithParser is the
 * whole route: createParser asks parserKindForType, and the parser is destroyed once parse has
 * returned. The memory variant serves ZanASFParser, which finds ID3 tags inside its own header.
 */
#include "music/tags/ParserFactory.h"

#include "music/tags/MediaTypeTable.h"
#include "music/tags/ZanASFParser.h"
#include "music/tags/ZanID3Parser.h"
#include "music/tags/ZanMp3Parser.h"
#include "music/tags/ZanMp4Parser.h"
#include "music/tags/ZanWaveParser.h"

#include <cwchar>

int parserKindForType(const wchar_t* path)
{
    if (!path) return 0;
    // The length is bounded here, so the extension of a longer path is sought within that part
    // only.
    switch (mediaTypeFromPath(path, wcsnlen(path, MAX_PATH))) {
    case kMediaTypeMp3:
    case kMediaTypeMp3d:
        return kParserMp3;
    case kMediaType3g2:
    case kMediaType3gp:
    case kMediaTypeM4v:
    case kMediaTypeM4a:
    case kMediaTypeM4b:
    case kMediaTypeMp4:
        return kParserMp4;
    // An aac file is read for its ID3 tag alone, so duration and sample rate stay as the record
    // had them.
    case kMediaTypeAac:
        return kParserId3;
    case kMediaTypeAsf:
    case kMediaTypeWma:
    case kMediaTypeWmv:
        return kParserAsf;
    case kMediaTypeWav:
    case kMediaTypeWave:
        return kParserWave;
    default:
        return 0;
    }
}

HRESULT createParser(std::unique_ptr<IZanParser>* parser, const wchar_t* path, int kind)
{
    if (!parser || !path) return E_INVALIDARG;
    // A path without a parser leaves kind at 0, which matches no branch below and ends in
    // E_INVALIDARG with *parser unchanged.
    if (kind == kParserFromPath) kind = parserKindForType(path);
    if (kind == kParserMp3)
        *parser = std::make_unique<ZanMp3Parser>(path);
    else if (kind == kParserMp4)
        *parser = std::make_unique<ZanMp4Parser>(path);
    else if (kind == kParserId3)
        *parser = std::make_unique<ZanID3Parser>(path);
    else if (kind >= kParserAsf && kind <= kParserAsfLast)
        *parser = std::make_unique<ZanASFParser>(path);
    else if (kind == kParserWave)
        *parser = std::make_unique<ZanWaveParser>(path);
    else
        return E_INVALIDARG;
    return S_OK;
}

HRESULT createId3ParserOverMemory(std::unique_ptr<IZanParser>* parser, const BYTE* data, size_t size, int kind)
{
    if (!parser || !data) return E_INVALIDARG;
    if (kind != kParserId3) return E_NOTIMPL;
    *parser = std::make_unique<ZanID3Parser>(data, size);
    return S_OK;
}

HRESULT readTagsWithParser(const wchar_t* path, MediaTagInfo* record)
{
    if (!path || !record) return E_FAIL;
    std::unique_ptr<IZanParser> parser;
    HRESULT result = createParser(&parser, path, kParserFromPath);
    if (FAILED(result)) return result;
    return parser->parse(record);
}
