// The layers of a file as every format names them (FileLayer, formats/mesh_format.h).
#include "formats/mesh_format.h"

namespace tool {

const FileLayer *LayerNumbered(const std::vector<FileLayer> &layers, int number) {
    for (const FileLayer &layer : layers)
        if (layer.number == number) return &layer;
    return nullptr;
}

std::string LayerNumbers(const std::vector<FileLayer> &layers) {
    std::string numbers;
    for (const FileLayer &layer : layers) numbers += (numbers.empty() ? "" : ", ") + std::to_string(layer.number);
    return numbers.empty() ? "none" : numbers;
}

}  // namespace tool
