/*
 * Finds the group name of each polygon through a lookup cached by tag set, then counts or selects
 * by it. GroupsOfLayer and SelectGroup each build a GroupsBySet for the one call and walk the
 * layer's polygons in index order, passing over those for which it returns null.
 */
#include "cli/polygon_groups.h"

#include <string_view>
#include <unordered_map>

#include "formats/polygon_tags.h"

namespace tool {

namespace {

// The group of each set of tags, looked up once per set as the polygons
// come to it: null for a set with no PART tag.
class GroupsBySet {
public:
    // Both tables are sized once from the document's tag sets, so no set may be added while this
    // object is in use.
    explicit GroupsBySet(const sim::Document &document)
        : document_(document), known_(document.tagSetCount(), false), group_(document.tagSetCount(), nullptr) {}
    const std::string *Of(uint32_t layer, uint32_t polygon) {
        const uint32_t set = document_.layer(layer).polygon(polygon).tags;
        // `known_` is kept apart from `group_` because null is also a valid answer: a set without
        // a PART tag is searched once too.
        if (!known_[set]) {
            known_[set] = true;
            for (const auto &[type, name] : document_.Tags(layer, polygon))
                if (type == kPartTag) {
                    // The first PART tag of a set wins. The address outlives this loop, so the
                    // document's tag strings must stay in place.
                    group_[set] = &name;
                    break;
                }
        }
        return group_[set];
    }

private:
    const sim::Document &document_;
    std::vector<bool> known_;
    std::vector<const std::string *> group_;
};

}  // namespace

std::vector<GroupCount> GroupsOfLayer(const sim::Document &document, uint32_t layer) {
    GroupsBySet groups(document);
    std::vector<GroupCount> counts;
    // The keys view the document's strings, not the names in `counts`, which can move as that
    // vector grows.
    std::unordered_map<std::string_view, size_t> countNamed;  // into counts
    for (uint32_t polygon = 0; polygon < document.layer(layer).polygonCount(); ++polygon) {
        const std::string *name = groups.Of(layer, polygon);
        if (!name) continue;
        // The index offered is that of the entry pushed next: groups A, B, A give A at 0 with 2
        // polygons and B at 1 with 1.
        const auto [at, added] = countNamed.try_emplace(*name, counts.size());
        if (added) counts.push_back({*name, 0});
        ++counts[at->second].polygons;
    }
    return counts;
}

size_t SelectGroup(const std::string &name, sim::Document &document, uint32_t layer) {
    GroupsBySet groups(document);
    size_t selected = 0;
    for (uint32_t polygon = 0; polygon < document.layer(layer).polygonCount(); ++polygon) {
        const std::string *group = groups.Of(layer, polygon);
        if (!group || *group != name) continue;
        document.SetSelected(layer, polygon, true);
        // A polygon that was already selected is counted too, so zero means that no polygon has
        // this group.
        ++selected;
    }
    return selected;
}

}  // namespace tool
