#include "cli/output_losses.h"

#include <unordered_set>

namespace tool {

namespace {

// Every kept chunk of the object, in file order.
template <typename Visit>
void EachKept(const LwoObject &object, Visit &&visit) {
    for (const std::string &chunk : object.keptBefore) visit(chunk);
    for (const LwoLayer &layer : object.layers)
        for (const std::string &chunk : layer.keptAfter) visit(chunk);
}

// The names of the object's SURF chunks (a SURF body begins with its name).
std::vector<std::string> SurfaceSettings(const LwoObject &object) {
    std::vector<std::string> names;
    EachKept(object, [&](const std::string &chunk) {
        if (chunk.compare(0, 4, "SURF") == 0 && chunk.size() > 8) names.emplace_back(chunk.c_str() + 8);
    });
    return names;
}

std::string Listed(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < 5; ++i) text += (i ? ", " : "") + names[i];
    return names.size() > 5 ? text + " and " + std::to_string(names.size() - 5) + " more" : text;
}

}  // namespace

std::vector<std::string> WhatTheResultLeavesOut(const ResultInputs &inputs, bool wholeObject) {
    std::vector<std::string> warnings;
    if (wholeObject) {
        if (!inputs.mtllibs.empty())
            warnings.push_back(
                "material libraries (mtllib) left out, LWO2 names none: " + std::to_string(inputs.mtllibs.size()) +
                " (" + Listed(inputs.mtllibs) + "); the surfaces keep their names");
        return warnings;
    }
    std::vector<std::string> layers;
    for (const LwoLayer &layer : inputs.foreground.object.layers)
        if (layer.documentLayer != inputs.written) layers.push_back(std::to_string(layer.number));
    if (!layers.empty())
        warnings.push_back(
            "the foreground object's other layers left out, OBJ holds one: " + std::to_string(layers.size()) + " (" +
            (layers.size() == 1 ? "layer " : "layers ") + Listed(layers) + ")");
    // The settings of the surfaces the result names: OBJ keeps their names only.
    std::vector<std::string> settings = SurfaceSettings(inputs.foreground.object);
    std::unordered_set<std::string> named(settings.begin(), settings.end());
    if (inputs.background) {
        const std::unordered_set<std::string> used(inputs.copySurfaces.begin(), inputs.copySurfaces.end());
        for (const std::string &name : SurfaceSettings(inputs.background->object))
            if (used.count(name) && named.insert(name).second) settings.push_back(name);
    }
    if (!settings.empty())
        warnings.push_back("surface settings (LWO2 SURF chunks) left out, OBJ keeps their names only: " +
                           std::to_string(settings.size()) + " (" + Listed(settings) + ")");
    return warnings;
}

}  // namespace tool
