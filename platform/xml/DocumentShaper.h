// Turns a freshly parsed libxml2 tree into the tree the document object shows: every reference to an entity
// declared in the document is replaced by a copy of the entity's content, and text that holds only blanks is
// dropped (unless xml:space="preserve" asks to keep it). The tree is walked without recursion.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <libxml/tree.h>

namespace velmora::platform {

class DocumentShaper {
public:
    explicit DocumentShaper(xmlDocPtr document)
        : m_document(document)
    {
    }

    // S_OK; S_FALSE when the entities would expand beyond the budget (the document is refused); E_OUTOFMEMORY.
    HRESULT shape();

    // Nodes plus characters that entity expansion may add to one document: enough for any document that uses
    // entities for what they are for, far too little for one built to exhaust memory.
    static constexpr std::size_t s_expansionBudget = std::size_t { 1 } << 20;

private:
    // Expands the references in one list of siblings, including those that the expansion itself brings in.
    HRESULT expandList(xmlNodePtr parent);
    // Replaces one reference by copies of its entity's content; resume becomes the first node to look at next.
    HRESULT expandReference(xmlNodePtr reference, xmlNodePtr& resume);
    // Joins neighbouring text nodes of one list into one, as the parser would have made them.
    HRESULT joinTexts(xmlNodePtr parent);
    // Takes the size of a copy of content from the budget; false when the budget does not cover it.
    bool charge(xmlNodePtr content);

    xmlDocPtr m_document;
    std::size_t m_budget = s_expansionBudget;
};

} // namespace velmora::platform
