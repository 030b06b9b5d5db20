// MP4-family files (3g2, 3gp, m4a, m4b, m4v, mp4): the atom tree's durations, sample entries and tags.
#pragma once

#include "music/tags/ZanParserImpl.h"

#include <optional>

class ZanMp4Parser : public ZanParserImpl {
public:
    // Containers deeper than this are not walked.
    static constexpr int kDeepestNesting = 16;
    // A data or text atom with a larger value is not read.
    static constexpr DWORD kLargestValue = 1024 * 1024;

    explicit ZanMp4Parser(const wchar_t* path);
    ZanMp4Parser(const BYTE* data, size_t size);

    // Status 0 for audio only, 1 when a video sample entry was found, 5 when neither was.
    HRESULT parse(MediaTagInfo* record) override;

private:
    struct Atom {
        ULONGLONG position;
        // Header included, kept inside the enclosing atom.
        ULONGLONG size;
        ULONGLONG headerSize;
        DWORD type;
        ULONGLONG data() const { return position + headerSize; }
        ULONGLONG end() const { return position + size; }
    };
    // The value of a data atom: text, or a number of at most two bytes.
    struct DataValue {
        std::optional<std::wstring> text;
        std::optional<DWORD> number;
    };

    HRESULT walkAtoms(ULONGLONG start, ULONGLONG end, int depth);
    // S_FALSE when no atom header fits before end.
    HRESULT readAtomHeader(ULONGLONG position, ULONGLONG end, Atom* atom);
    // The atom an item holds; false when its bytes are no atom (a text atom's, say).
    bool readChildAtom(ULONGLONG position, ULONGLONG end, Atom* atom);
    HRESULT handleAtom(const Atom& atom, int depth);
    HRESULT readDataAtom(ULONGLONG position, ULONGLONG end, DataValue* value);
    HRESULT readTextAtom(const Atom& atom, std::wstring* text);
    HRESULT readMovieHeader(const Atom& atom);
    HRESULT readTrackHeader(const Atom& atom);
    HRESULT readAudioEntry(const Atom& atom);
    HRESULT readTrackNumber(const Atom& atom);
    HRESULT readGenre(const Atom& atom);
    HRESULT readCover(const Atom& atom);
    HRESULT readTextInto(const Atom& atom, std::wstring* target);
};
