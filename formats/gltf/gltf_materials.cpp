// A glTF input's materials are kept as read (JSON) with their images' bytes;
// a glTF output takes the materials its surfaces name and, following their
// texture references (every texture reference of glTF and its extensions
// is an object under a key ending in "Texture" with an "index"), the
// textures, samplers and images those need, renumbered in order of first use.
#include "formats/gltf/gltf_materials.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>

#include "formats/gltf/gltf_accessor.h"
#include "formats/gltf/gltf_base64.h"
#include "formats/gltf/gltf_file.h"
#include "numbers/number_text.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;
// Stands for "no such element" wherever an output index is returned.
constexpr size_t kNone = SIZE_MAX;

// The length test comes first, as the subtraction would wrap for a text shorter than the tail.
bool EndsWith(const std::string &text, const char *tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The type an image's bytes show (PNG, JPEG, WebP, KTX2), else `declared`.
std::string SniffedMimeType(const std::string &bytes, const std::string &declared) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test
    // that does not scan the image.
    if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "image/png";
    if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
    // RIFF is a container other formats share; the name at byte 8, after the four length bytes,
    // tells WebP apart.
    if (bytes.size() >= 12 && bytes.rfind("RIFF", 0) == 0 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
    if (bytes.rfind("\xABKTX 20\xBB", 0) == 0) return "image/ktx2";
    return declared;
}

// The bytes of a buffer view, checked against its buffer.
bool ViewBytes(const gltf::File &file, const nlohmann::json &index, const std::string &element, std::string &bytes,
               std::string &error) {
    const nlohmann::json *view = nullptr;
    if (!gltf::Element(file, "bufferViews", index, "the buffer view of " + element, view, error)) return false;
    uint64_t buffer = 0, offset = 0, length = 0;
    if (!gltf::Unsigned(*view, "buffer", -1, element, buffer, error) ||
        !gltf::Unsigned(*view, "byteOffset", 0, element, offset, error) ||
        !gltf::Unsigned(*view, "byteLength", -1, element, length, error))
        return false;
    if (buffer >= file.buffers.size()) return error = element + ": its buffer view names no buffer", false;
    const std::string_view held = file.buffers[size_t(buffer)];
    // Subtracting instead of adding keeps a huge offset and length from wrapping past the check.
    // In a buffer of 100 bytes, offset 90 leaves 10, so length 20 is refused, while offset 100
    // with length 0 passes.
    if (offset > held.size() || length > held.size() - offset)
        return error = element + ": its buffer view runs past its buffer", false;
    // Copied, because the kept image must outlive the opened file and its buffers.
    bytes = std::string(held.substr(size_t(offset), size_t(length)));
    return true;
}

// An image's bytes: from a buffer view, a data: URI or a file beside the glTF file.
bool ImageBytes(const gltf::File &file, const nlohmann::json &image, const std::string &element,
                const FileAccess *files, std::string &bytes, std::string &error) {
    if (!image.is_object()) return error = element + " is not an object", false;
    // A buffer view wins over a uri when an image has both.
    if (const auto view = image.find("bufferView"); view != image.end())
        return ViewBytes(file, *view, element, bytes, error);
    const auto uri = image.find("uri");
    if (uri == image.end() || !uri->is_string()) return error = element + " has neither a uri nor a buffer view", false;
    const std::string text = *uri;
    std::string path;
    if (text.rfind("data:", 0) == 0) {
        const size_t comma = text.find(',');
        // 12 is the length of "data:" and ";base64" together, so the shortest accepted form,
        // "data:;base64,", has its comma at 12. The test also keeps comma - 7 from reaching back
        // into "data:" or below zero.
        if (comma == std::string::npos || comma < 12 || text.compare(comma - 7, 7, ";base64") != 0 ||
            !gltf::DecodeBase64(std::string_view(text).substr(comma + 1), bytes))
            return error = element + ": its data: URI is not base64", false;
        return true;
    }
    if (const std::string fault = gltf::ExternalUriFault(text, path); !fault.empty())
        return error = element + ": its uri \"" + text + "\" " + fault, false;
    // Tested this late so that embedded images still load when the caller gives no file access.
    if (!files) return error = element + ": files beside the glTF file cannot be read here", false;
    // The whole image; what it may take counts towards the input's size limit.
    return files->Read(path, UINT64_MAX, bytes, error) || (error = element + ": " + error, false);
}

// A failed image is a warning, not an error. It comes back with empty bytes, which ImageOf takes
// as an image that cannot be written, and still fills its place so that later images keep their
// indices.
GltfMaterials::Image KeptImage(const gltf::File &file, const nlohmann::json &image, size_t index,
                               const FileAccess *files, std::vector<std::string> &warnings) {
    GltfMaterials::Image kept;
    std::string error;
    const std::string element = "image " + std::to_string(index);
    if (!ImageBytes(file, image, element, files, kept.bytes, error)) {
        warnings.push_back(error + "; the textures of it are left out");
        // A failed read may have left some bytes behind, and any byte here would make the image
        // count as present.
        kept.bytes.clear();
        return kept;
    }
    const auto declared = image.find("mimeType");
    // What the bytes show wins over the declared type, which serves when the signature is not one
    // of the four known.
    kept.mimeType = SniffedMimeType(
        kept.bytes, declared != image.end() && declared->is_string() ? declared->get<std::string>() : "");
    if (const auto name = image.find("name"); name != image.end() && name->is_string()) kept.name = *name;
    return kept;
}

// A missing key and a value that is not an array both read as an empty array. The fallback is
// static so that the returned reference stays valid.
const nlohmann::json &ArrayOf(const nlohmann::json &root, const char *key) {
    static const nlohmann::json kEmpty = nlohmann::json::array();
    const auto found = root.find(key);
    return found != root.end() && found->is_array() ? *found : kEmpty;
}

// Every input the writer is handed, the background's unwrapped.
std::vector<const KeptByFormat *> Inputs(const KeptList &kept) {
    // The order of the list is kept, since MaterialWriter lets the first input that knows a
    // surface decide. Null entries, and backgrounds that wrap nothing, are skipped.
    std::vector<const KeptByFormat *> inputs;
    for (const KeptByFormat *entry : kept) {
        const auto *background = dynamic_cast<const BackgroundKept *>(entry);
        const KeptByFormat *input = background ? background->kept : entry;
        if (input) inputs.push_back(input);
    }
    return inputs;
}

// A colour component in [0, 1], as the double its shortest float text reads
// as, so that 0.4f is written 0.4.
double Unit(float value) {
    // NaN becomes 0; 1.7 becomes 1 and -0.2 becomes 0.
    const float unit = std::isnan(value) ? 0.0f : std::min(1.0f, std::max(0.0f, value));
    char text[32];
    // Widening 0.4f directly would give 0.4000000059604645; going through its shortest text gives
    // the double nearest to 0.4. Should the text fail, the widened value is used.
    const auto [end, ec] = numbers::ToChars(text, text + sizeof text, unit);
    return ec == std::errc() ? std::strtod(std::string(text, end).c_str(), nullptr) : double(unit);
}

}  // namespace

// The index counts from 0, so an unnamed first material is "Material 0"; an empty name counts as
// none. KeepMaterials and MaterialSettings both look surfaces up by this name, so a change here
// must suit both.
std::string MaterialSurfaceName(const nlohmann::json &material, uint64_t index) {
    const auto name = material.find("name");
    if (name != material.end() && name->is_string() && !name->get<std::string>().empty()) return *name;
    return "Material " + std::to_string(index);
}

// True when the material says nothing beyond its name: none of its own, or
// the plain one this tool writes for a surface known by its name alone.
bool NameOnly(const nlohmann::json &material) {
    // {"name": "Steel", "pbrMetallicRoughness": {"metallicFactor": 0}} is name-only; a base colour
    // beside the factor, or a "doubleSided" beside the name, makes it more.
    if (!material.is_object()) return true;
    static const nlohmann::json kPlain = {{"metallicFactor", 0}};
    for (const auto &[key, value] : material.items())
        if (key != "name" && !(key == "pbrMetallicRoughness" && value == kPlain)) return false;
    return true;
}

// materialOf holds the first material of a name, so of two called "Steel" at 0 and 3 only 0 can be
// listed, and no name comes up twice.
std::vector<std::string> GltfMaterials::MaterialSettings() const {
    std::vector<std::string> names;
    for (size_t m = 0; m < materials.size(); ++m) {
        const nlohmann::json &material = materials[m];
        const std::string surface = MaterialSurfaceName(material, m);
        const bool more = !NameOnly(material);
        const auto first = materialOf.find(surface);
        if (more && first != materialOf.end() && first->second == m) names.push_back(surface);
    }
    return names;
}

// Null when the file has no materials; its images are then not read at all. The JSON is copied, so
// the result does not depend on the file staying open.
std::shared_ptr<const GltfMaterials> KeepMaterials(const gltf::File &file, const FileAccess *files,
                                                   std::vector<std::string> &warnings) {
    const nlohmann::json &materials = ArrayOf(file.json, "materials");
    if (materials.empty()) return nullptr;
    auto kept = std::make_shared<GltfMaterials>();
    kept->materials = materials;
    kept->textures = ArrayOf(file.json, "textures");
    kept->samplers = ArrayOf(file.json, "samplers");
    // emplace leaves an existing entry alone, so the first material of a shared name stands for
    // the surface. Entries that are not objects get no surface, but keep their index in the array.
    for (size_t m = 0; m < materials.size(); ++m)
        if (materials[m].is_object()) kept->materialOf.emplace(MaterialSurfaceName(materials[m], m), m);
    const nlohmann::json &images = ArrayOf(file.json, "images");
    for (size_t i = 0; i < images.size(); ++i) kept->images.push_back(KeptImage(file, images[i], i, files, warnings));
    return kept;
}

// emplace makes the first look found for a surface final: an earlier input beats a later one, and
// within one input a whole material beats a base colour. The looks point into the kept inputs,
// which must outlive this writer.
MaterialWriter::MaterialWriter(const KeptList &kept) {
    for (const KeptByFormat *input : Inputs(kept)) {
        if (const auto *materials = dynamic_cast<const GltfMaterials *>(input))
            for (const auto &[surface, index] : materials->materialOf)
                looks_.emplace(surface, Look{materials, index, {}});
        for (const SurfaceBaseColour &colour : input->BaseColours())
            looks_.emplace(colour.surface, Look{nullptr, 0, colour.rgb});
    }
}

// Appends a material on each call and returns its index in root; it does not look for one already
// written, so a surface asked for twice gets two.
size_t MaterialWriter::MaterialOf(const std::string &surface, Json &root) {
    Json material;
    const auto look = looks_.find(surface);
    if (look != looks_.end() && look->second.from) {
        // The kept JSON is of nlohmann's plain type and the output's is ordered; going through
        // text converts one to the other and gives a copy that Renumber may change.
        material = Json::parse(look->second.from->materials[look->second.material].dump());
        Renumber(*look->second.from, material);
    } else {
        material["name"] = surface;
        // glTF's default metallicFactor is 1, which would make a plain surface look like metal.
        material["pbrMetallicRoughness"]["metallicFactor"] = 0;
        if (look != looks_.end()) {
            const std::array<float, 3> &rgb = look->second.colour;
            material["pbrMetallicRoughness"]["baseColorFactor"] = {Unit(rgb[0]), Unit(rgb[1]), Unit(rgb[2]), 1.0};
        }
    }
    // Set for a kept material too, since one without a name would otherwise lose the "Material N"
    // its surface was given.
    material["name"] = surface;
    root["materials"].push_back(std::move(material));
    return root["materials"].size() - 1;
}

// Each texture reference in `object` renumbered into the output, one whose
// texture cannot be written removed; each extension named noted.
void MaterialWriter::Renumber(const GltfMaterials &from, Json &object) {
    // Descends through nested objects, which reaches references inside extensions; arrays and
    // plain values end the descent here.
    if (!object.is_object()) return;
    if (const auto extensions = object.find("extensions"); extensions != object.end() && extensions->is_object())
        for (const auto &[name, value] : extensions->items())
            if (std::find(extensions_.begin(), extensions_.end(), name) == extensions_.end())
                extensions_.push_back(name);
    // Keys are gathered and erased after the loop, because erasing during it would invalidate its
    // iterators.
    std::vector<std::string> dropped;
    for (auto &[key, value] : object.items()) {
        if (EndsWith(key, "Texture") && value.is_object() && value.contains("index")) {
            const Json &index = value["index"];
            const size_t texture = index.is_number_unsigned() ? TextureOf(from, index) : kNone;
            if (texture == kNone) {
                dropped.push_back(key);
                continue;  // nor are the extensions it names used
            }
            // The reference itself is still descended into below, so that an extension on it, such
            // as a texture transform, is noted as used.
            value["index"] = texture;
        }
        Renumber(from, value);
    }
    for (const std::string &key : dropped) object.erase(key);
}

// Returns the texture's output index, or kNone if it cannot be written. Results are remembered per
// input and index, failures included: if texture 5 is the first one used it becomes 0, and its
// next use finds 0 without adding another.
size_t MaterialWriter::TextureOf(const GltfMaterials &from, uint64_t texture) {
    if (texture >= from.textures.size() || !from.textures[size_t(texture)].is_object()) return kNone;
    const auto known = textureOf_.find({&from, texture});
    if (known != textureOf_.end()) return known->second;
    Json made = Json::parse(from.textures[size_t(texture)].dump());
    bool hasImage = false;
    const auto source = made.find("source");
    if (source != made.end()) {
        const size_t image = source->is_number_unsigned() ? ImageOf(from, *source) : kNone;
        if (image == kNone) return textureOf_[{&from, texture}] = kNone;
        *source = image, hasImage = true;
    }
    // Extensions for other image formats carry a "source" of their own, which needs renumbering
    // just as the main one does. One image that cannot be written drops the whole texture, even if
    // another source is good.
    if (const auto extensions = made.find("extensions"); extensions != made.end() && extensions->is_object())
        for (auto &[name, extension] : extensions->items())
            if (extension.is_object() && extension.contains("source")) {
                const size_t image =
                    extension["source"].is_number_unsigned() ? ImageOf(from, extension["source"]) : kNone;
                if (image == kNone) return textureOf_[{&from, texture}] = kNone;
                extension["source"] = image, hasImage = true;
            }
    if (!hasImage) return textureOf_[{&from, texture}] = kNone;
    // Comes after the returns above so that a dropped texture's extensions are not listed as used.
    Renumber(from, made);  // notes its extensions
    if (const auto sampler = made.find("sampler"); sampler != made.end()) {
        // A sampler index that is not an unsigned number becomes the largest value and so fails
        // the range check. The texture then goes without a sampler, which glTF reads as default
        // filtering and wrapping.
        const uint64_t index = sampler->is_number_unsigned() ? uint64_t(*sampler) : UINT64_MAX;
        if (index >= from.samplers.size()) {
            made.erase("sampler");
        } else {
            // The size before insertion is the index the sampler will get, so the push must follow
            // at once whenever the entry is new.
            const auto [found, added] = samplerOf_.try_emplace({&from, index}, samplers_.size());
            if (added) samplers_.push_back(Json::parse(from.samplers[size_t(index)].dump()));
            *sampler = found->second;
        }
    }
    textures_.push_back(std::move(made));
    return textureOf_[{&from, texture}] = textures_.size() - 1;
}

// Several textures may share an image, which is then written once. The list keeps pointers into
// the input, not copies of the bytes.
size_t MaterialWriter::ImageOf(const GltfMaterials &from, uint64_t image) {
    if (image >= from.images.size() || from.images[size_t(image)].bytes.empty()) return kNone;
    const auto [found, added] = imageOf_.try_emplace({&from, image}, images_.size());
    if (added) images_.push_back(&from.images[size_t(image)]);
    return found->second;
}

// Must follow the last MaterialOf, as that is what fills these lists. Images are appended in the
// order ImageOf numbered them, so root must hold none before, or the textures' sources would point
// at the wrong ones.
void MaterialWriter::Finish(Json &root, gltf::BufferLayout &buffer, bool glb) {
    // Empty lists are left out, since glTF does not allow an empty array here.
    if (!samplers_.empty()) root["samplers"] = samplers_;
    if (!textures_.empty()) root["textures"] = textures_;
    for (const GltfMaterials::Image *image : images_) {
        Json made;
        if (!image->name.empty()) made["name"] = image->name;
        const std::string type = image->mimeType.empty() ? "application/octet-stream" : image->mimeType;
        if (glb) {
            const std::string &bytes = image->bytes;
            // The callback copies any range asked for. It refers to the kept image's own bytes,
            // not to a local copy, so it stays valid after this loop as long as the input lives.
            made["bufferView"] = buffer.View(bytes.size(), 1, 0, [&bytes](uint64_t first, uint64_t count, char *out) {
                std::memcpy(out, bytes.data() + first, size_t(count));
            });
            made["mimeType"] = type;
        } else {
            // The data: URI itself carries the type, so no separate mimeType is written.
            made["uri"] = "data:" + type + ";base64," + gltf::EncodeBase64(image->bytes);
        }
        root["images"].push_back(std::move(made));
    }
    // Appended, so that names already in the list stay.
    for (const std::string &extension : extensions_) root["extensionsUsed"].push_back(extension);
}

}  // namespace tool
