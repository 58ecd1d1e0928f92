/*
 * Copies a configuration section into a kept node, bounded by MOST_KEPT counted values, and writes
 * it back later with fresh values laid over it. keep copies a section whole when it fits and
 * otherwise takes the bounded path of keepUnknown, which copies item by item until the room runs
 * out. write appends the kept copy to the output and then overlays the new values by name.
 */
#include "foundation/xml/ConfigSection.h"

#include "foundation/logging/Logger.h"

#include <algorithm>

namespace Ulvo {

namespace {

// The node and its attributes, free values and nodes at every depth, counted up to a little
// past limit.
std::size_t countItems(const XMLNode& node, std::size_t limit)
{
    std::size_t count = 1 + node.getAttributes().size() + node.getProperties().size();
    for (const XMLNode* child : node.getNodes()) {
        // The limit passed down cannot underflow, because the loop stops once count passes limit;
        // the result may overshoot, which callers read as too many.
        if (count > limit)
            break;
        count += countItems(*child, limit - count);
    }
    return count;
}

} // namespace

void ConfigSection::keep(const XMLNode& section)
{
    if (countItems(section, MOST_KEPT) <= MOST_KEPT) {
        m_kept = section;
        return;
    }
    // With no known names every child is a candidate, taken only while it fits.
    keepUnknown(section, {});
    // keepUnknown does not copy the section's name, so it is set here.
    m_kept.setName(section.getName());
}

void ConfigSection::keepUnknown(const XMLNode& section, std::initializer_list<const wchar_t*> known)
{
    m_kept.clear();
    // Items past the bound are dropped, a node with all it holds.
    std::size_t room = MOST_KEPT;
    std::size_t dropped = 0;
    // A node counts with everything beneath it and is taken or dropped whole; a later, smaller
    // item may still fit, and each refusal adds one to dropped.
    auto take = [&room, &dropped](std::size_t count) {
        if (count > room) {
            ++dropped;
            return false;
        }
        room -= count;
        return true;
    };
    for (const XMLAttribute* attribute : section.getAttributes()) {
        if (take(1))
            m_kept.addAttribute(new XMLAttribute(*attribute));
    }
    for (const XMLProperty* property : section.getProperties()) {
        if (take(1))
            m_kept.addProperty(property->clone());
    }
    for (const XMLNode* child : section.getNodes()) {
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [child](const wchar_t* name) { return child->getName() == name; });
        // Known children are skipped before take, so they use no room.
        if (!isKnown && take(countItems(*child, room)))
            m_kept.addNode(new XMLNode(*child));
    }
    if (dropped > 0)
        moduleLogger(LogModule::XML)
            .log(50, LOG_TYPE_WARNING, L"Ulvo::ConfigSection ", section.getName(), L": ", dropped,
                 L" settings past the first ", MOST_KEPT, L" values are not kept\n");
}

void ConfigSection::append(XMLNode& out) const
{
    for (const XMLAttribute* attribute : m_kept.getAttributes())
        out.addAttribute(new XMLAttribute(*attribute));
    for (const XMLProperty* property : m_kept.getProperties())
        out.addProperty(property->clone());
    for (const XMLNode* child : m_kept.getNodes())
        out.addNode(new XMLNode(*child));
}

void ConfigSection::write(XMLNode& out, const XMLNode& values) const
{
    append(out);
    overlay(out, values);
}

void ConfigSection::overlay(XMLNode& target, const XMLNode& values)
{
    for (const XMLAttribute* attribute : values.getAttributes()) {
        if (XMLAttribute* existing = target.getAttribute(attribute->getName()))
            existing->setValue(attribute->getValue());
        else
            target.addAttribute(new XMLAttribute(*attribute));
    }
    // Matching children are overlaid recursively, so a nested attribute in values replaces just
    // that attribute of the kept child; properties of values are not visited.
    for (const XMLNode* child : values.getNodes()) {
        if (XMLNode* existing = target.getNode(child->getName()))
            overlay(*existing, *child);
        else
            target.addNode(new XMLNode(*child));
    }
}

} // namespace Ulvo
