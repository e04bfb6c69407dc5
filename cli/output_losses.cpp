/*
 * Builds the warning sentences for content that the inputs brought and the output format cannot
 * hold. WhatTheResultLeavesOut walks a fixed table of content kinds, asks the format about each,
 * and calls that kind's builder only where the answer is no. A builder returns an empty string
 * when the inputs brought nothing of its kind, and such a string is dropped. The two settings
 * builders share NamedSettings, which merges the foreground's names with the background's, and the
 * four builders pass their names through Listed to keep the sentence short.
 */
#include "cli/output_losses.h"

#include <unordered_set>

namespace tool {

namespace {

using SettingsOf = std::vector<std::string> (KeptByFormat::*)() const;

// The member pointer lets one function fetch either the surface or the material settings. A file
// whose `kept` is null gives an empty list, so callers need no test of their own.
std::vector<std::string> SettingsIn(const MeshFile &file, SettingsOf settingsOf) {
    return file.kept ? (file.kept.get()->*settingsOf)() : std::vector<std::string>();
}

// What the row says the format keeps of the content.
std::string Keeps(const MeshFormat &format, InputContent content) {
    // An entry for this content with a null `keeps` is passed over, and the first with a text
    // wins; if none has one, the sentence falls back to the names.
    for (const CannotHold &unheld : format.cannotHold)
        if (unheld.content == content && unheld.keeps) return unheld.keeps;
    return "their names";
}

// Seven names a to g give "a, b, c, d, e and 2 more"; exactly five are listed in full with no
// tail.
std::string Listed(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < 5; ++i) text += (i ? ", " : "") + names[i];
    return names.size() > 5 ? text + " and " + std::to_string(names.size() - 5) + " more" : text;
}

std::string OtherLayers(const ResultInputs &inputs, const MeshFormat &format) {
    std::vector<std::string> layers;
    // A layer is matched by its documentLayer but shown by its number; the two are separate fields
    // and must not be swapped.
    for (const FileLayer &layer : inputs.foreground.layers)
        if (layer.documentLayer != inputs.written) layers.push_back(std::to_string(layer.number));
    if (layers.empty()) return {};
    return "the foreground object's other layers left out, " + std::string(format.title) +
           " holds one: " + std::to_string(layers.size()) + " (" + (layers.size() == 1 ? "layer " : "layers ") +
           Listed(layers) + ")";
}

// The settings of the surfaces the result names: the foreground's, and the
// background's that the copies use.
std::vector<std::string> NamedSettings(const ResultInputs &inputs, SettingsOf settingsOf) {
    std::vector<std::string> settings = SettingsIn(inputs.foreground, settingsOf);
    // Starting from the foreground's names lists a name that both files set once, in the
    // foreground's place.
    std::unordered_set<std::string> named(settings.begin(), settings.end());
    if (inputs.background) {
        const std::unordered_set<std::string> used(inputs.copySurfaces.begin(), inputs.copySurfaces.end());
        // With foreground A, B, background B, C, D and copies using B and C, the result is A, B,
        // C: B is already named and D is unused.
        for (const std::string &name : SettingsIn(*inputs.background, settingsOf))
            if (used.count(name) && named.insert(name).second) settings.push_back(name);
    }
    return settings;
}

std::string SurfaceSettings(const ResultInputs &inputs, const MeshFormat &format) {
    const std::vector<std::string> settings = NamedSettings(inputs, &KeptByFormat::SurfaceSettings);
    if (settings.empty()) return {};
    return "surface settings (LWO2 SURF chunks) left out, " + std::string(format.title) + " keeps " +
           Keeps(format, InputContent::SurfaceSettings) + ": " + std::to_string(settings.size()) + " (" +
           Listed(settings) + ")";
}

std::string MaterialSettings(const ResultInputs &inputs, const MeshFormat &format) {
    const std::vector<std::string> settings = NamedSettings(inputs, &KeptByFormat::MaterialSettings);
    if (settings.empty()) return {};
    return "glTF material settings (factors, textures, images) left out, " + std::string(format.title) + " keeps " +
           Keeps(format, InputContent::MaterialSettings) + ": " + std::to_string(settings.size()) + " (" +
           Listed(settings) + ")";
}

std::string MaterialLibraries(const ResultInputs &inputs, const MeshFormat &format) {
    if (inputs.mtllibs.empty()) return {};
    return "material libraries (mtllib) left out, " + std::string(format.title) +
           " names none: " + std::to_string(inputs.mtllibs.size()) + " (" + Listed(inputs.mtllibs) +
           "); the surfaces keep " + Keeps(format, InputContent::MaterialLibraries);
}

}  // namespace

std::vector<std::string> WhatTheResultLeavesOut(const ResultInputs &inputs, const MeshFormat &format) {
    std::vector<std::string> warnings;
    // The order of these pairs is the order of the warnings. The builders share one signature,
    // which the braced list needs to have a single element type.
    for (const auto &[content, warning] : {
             std::pair{InputContent::OtherLayers, &OtherLayers},
             std::pair{InputContent::SurfaceSettings, &SurfaceSettings},
             std::pair{InputContent::MaterialLibraries, &MaterialLibraries},
             std::pair{InputContent::MaterialSettings, &MaterialSettings},
         })
        if (!format.Holds(content))
            if (std::string text = warning(inputs, format); !text.empty()) warnings.push_back(std::move(text));
    return warnings;
}

}  // namespace tool
