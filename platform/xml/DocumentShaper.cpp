/*
 * Walks the tree in document order and reshapes it in place. At each element or document node the
 * references in its attributes and child list are expanded first, then neighbouring texts are
 * joined, and only then does the walk step into the children, so it meets finished content. Every
 * expansion is charged to one budget shared by the whole document before anything is copied. A
 * result other than S_OK stops the work and leaves the tree partly shaped.
 */
#include "xml/DocumentShaper.h"

#include <libxml/entities.h>
#include <string>
#include <vector>

namespace velmora::platform {

namespace {

bool holdsChildren(xmlNodePtr node)
{
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE;
}

// The next node in document order, entering only elements and the document.
xmlNodePtr following(xmlNodePtr node)
{
    // Entity references and the DTD are not entered, because what hangs below them is the entity's
    // declaration, not document content.
    if (holdsChildren(node) && node->children) return node->children;
    for (; node; node = node->parent) {
        if (node->next) return node->next;
    }
    return nullptr;
}

// Null and empty text count as blank.
bool isBlank(const xmlChar* text)
{
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
    }
    return true;
}

// xmlNodeGetSpacePreserve also looks at ancestors and gives 1 only for "preserve"; "default" and
// an absent attribute both let the blanks go. CDATA sections have another node type and stay.
bool isDroppedBlankText(xmlNodePtr node)
{
    return node->type == XML_TEXT_NODE && isBlank(node->content) && node->parent
        && node->parent->type == XML_ELEMENT_NODE && xmlNodeGetSpacePreserve(node->parent) != 1;
}

std::size_t textLength(const xmlChar* text)
{
    return text ? static_cast<std::size_t>(xmlStrlen(text)) : 0;
}

std::string text(xmlNodePtr node)
{
    return node->content ? std::string(reinterpret_cast<const char*>(node->content)) : std::string();
}

} // namespace

HRESULT DocumentShaper::shape()
{
    // libxml2's document and attribute structures begin with the same link fields as a node, which
    // is what makes this cast and the one for attributes work.
    xmlNodePtr node = reinterpret_cast<xmlNodePtr>(m_document);
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            // Attribute values are lists of text and reference nodes too, but following() never
            // visits them.
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                if (HRESULT result = expandList(reinterpret_cast<xmlNodePtr>(attribute)); result != S_OK) return result;
            }
        }
        if (holdsChildren(node)) {
            // Joining before the texts are visited matters for blanks: " " followed by a reference
            // to "x" is judged as " x" and kept.
            if (HRESULT result = expandList(node); result != S_OK) return result;
        }
        // Taken before the node may be freed.
        xmlNodePtr next = following(node);
        if (isDroppedBlankText(node)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        node = next;
    }
    return S_OK;
}

HRESULT DocumentShaper::expandList(xmlNodePtr parent)
{
    xmlNodePtr child = parent->children;
    bool expanded = false;
    while (child) {
        if (child->type != XML_ENTITY_REF_NODE) {
            child = child->next;
            continue;
        }
        // The same pointer goes in by value and by reference: the old node is freed inside, and
        // child comes back as the next one to examine.
        if (HRESULT result = expandReference(child, child); result != S_OK) return result;
        expanded = true;
    }
    return expanded ? joinTexts(parent) : S_OK;
}

HRESULT DocumentShaper::expandReference(xmlNodePtr reference, xmlNodePtr& resume)
{
    xmlNodePtr parent = reference->parent;
    // Remembered before unlinking clears the links. For elements A, reference, B and an entity
    // holding X and Y, the list becomes A, X, Y, B and resume is X.
    xmlNodePtr before = reference->prev;
    // External entities were never read, so their references simply go; so do empty ones.
    xmlEntityPtr entity = xmlGetDocEntity(m_document, reference->name);
    if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->children) {
        // Charged before copying, so an oversized entity costs no memory; references inside the
        // copy are charged when their own turn comes.
        if (!charge(entity->children)) return S_FALSE;
        xmlNodePtr copies = xmlDocCopyNodeList(m_document, entity->children);
        if (!copies) return E_OUTOFMEMORY;
        while (copies) {
            xmlNodePtr copy = copies;
            // Read before the insertion relinks the copy.
            copies = copy->next;
            xmlAddPrevSibling(reference, copy);
        }
    }
    xmlUnlinkNode(reference);
    xmlFreeNode(reference);
    // Whatever came in is looked at next, since it may hold references itself.
    resume = before ? before->next : parent->children;
    return S_OK;
}

HRESULT DocumentShaper::joinTexts(xmlNodePtr parent)
{
    for (xmlNodePtr node = parent->children; node; node = node->next) {
        if (node->type != XML_TEXT_NODE || !node->next || node->next->type != XML_TEXT_NODE) continue;
        // Each run is joined once, so a long row of references costs its length and no more.
        std::string joined = text(node);
        while (node->next && node->next->type == XML_TEXT_NODE) {
            xmlNodePtr next = node->next;
            joined += text(next);
            xmlUnlinkNode(next);
            xmlFreeNode(next);
        }
        xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(joined.data()), static_cast<int>(joined.size()));
        // Missing content after storing a non-empty string means the allocation failed.
        if (!node->content && !joined.empty()) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Each node costs one plus the bytes of its content, attributes only through their value nodes: an
// element with the attribute value "12" and the text "hi" costs 1 + 3 + 3 = 7. Pending lists wait
// on an explicit stack, where null ones are harmless. On refusal the budget stays unchanged.
bool DocumentShaper::charge(xmlNodePtr content)
{
    std::size_t cost = 0;
    std::vector<xmlNodePtr> lists { content };
    while (!lists.empty()) {
        xmlNodePtr node = lists.back();
        lists.pop_back();
        for (; node; node = node->next) {
            cost += 1 + textLength(node->content);
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                    lists.push_back(attribute->children);
                lists.push_back(node->children);
            }
            if (cost > m_budget) return false;
        }
    }
    m_budget -= cost;
    return true;
}

} // namespace velmora::platform
