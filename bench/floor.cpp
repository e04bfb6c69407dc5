// quorvane-floor FG.obj BG.obj OUT.obj [THREADS]: the least a program can do
// to make the bytes `quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj`
// makes, as the floor the tool is measured against (bench/run prints the
// ratio). No simulated Modeler, no document, no vertex-map protocol: the two
// meshes in plain arrays, the command's own placement arithmetic, the
// numbers by std::to_chars on a few threads, and write(2), with the data
// synced to the disk at the end as the tool syncs its outputs.
//
// It reads only what the benchmark meshes hold: v, vt, f (with or without
// vt indexes) and usemtl lines, every face with a normal and selected, no
// point twice in a face, one UV per corner or none; anything else stops it.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "clone/placement.h"
#include "formats/number_format.h"

namespace {

using tool::PutNumber;
using tool::PutText;

struct Corner {
    uint32_t point;
    int64_t uv;  // -1: none
};

struct Mesh {
    std::vector<double> positions;  // x, y, z per point
    std::vector<float> uvs;         // u, v per vt line
    std::vector<uint32_t> firstCorner{0};
    std::vector<Corner> corners;
    std::vector<uint32_t> surfaces;  // per face, into names
    std::vector<std::string> names;
    uint32_t pointCount() const { return uint32_t(positions.size() / 3); }
    uint32_t faceCount() const { return uint32_t(surfaces.size()); }
};

[[noreturn]] void Stop(const std::string &what) { throw std::runtime_error(what); }

template <typename T>
T Parse(std::string_view word) {
    T value{};
    const char *first = word.data() + (!word.empty() && word[0] == '+');
    const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) Stop("malformed number " + std::string(word));
    return value;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

Mesh ReadMesh(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) Stop(path + ": cannot be opened");
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    Mesh mesh;
    mesh.names.push_back("Default");
    uint32_t surface = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string_view> words = Words(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (words.empty() || words[0][0] == '#') continue;
        if (words[0] == "v" && words.size() >= 4) {
            for (int k = 1; k <= 3; ++k) mesh.positions.push_back(Parse<double>(words[size_t(k)]));
        } else if (words[0] == "vt" && words.size() >= 3) {
            mesh.uvs.push_back(float(Parse<double>(words[1])));
            mesh.uvs.push_back(float(Parse<double>(words[2])));
        } else if (words[0] == "usemtl" && words.size() == 2) {
            const auto found = std::find(mesh.names.begin(), mesh.names.end(), words[1]);
            surface = uint32_t(found - mesh.names.begin());
            if (found == mesh.names.end()) mesh.names.emplace_back(words[1]);
        } else if (words[0] == "f" && words.size() >= 4) {
            for (size_t i = 1; i < words.size(); ++i) {
                const size_t slash = words[i].find('/');
                const long point = Parse<long>(words[i].substr(0, slash));
                const long uv = slash == std::string_view::npos ? 0 : Parse<long>(words[i].substr(slash + 1));
                if (point <= 0 || uv < 0) Stop(path + ": only positive indexes");
                mesh.corners.push_back({uint32_t(point - 1), uv - 1});
            }
            mesh.firstCorner.push_back(uint32_t(mesh.corners.size()));
            mesh.surfaces.push_back(surface);
        } else {
            Stop(path + ": a line the floor does not read: " + std::string(words[0]));
        }
    }
    return mesh;
}

const double *Position(const Mesh &mesh, uint32_t point) { return &mesh.positions[size_t(point) * 3]; }

// One copy per face, placed as the command places it: +Y on Newell's
// normal, the origin on the average of the face's points.
std::vector<PlacementMatrix> Placements(const Mesh &fg) {
    std::vector<PlacementMatrix> placements(fg.faceCount());
    for (uint32_t f = 0; f < fg.faceCount(); ++f) {
        const uint32_t first = fg.firstCorner[f], count = fg.firstCorner[f + 1] - first;
        double n[3] = {0, 0, 0}, sum[3] = {0, 0, 0};
        for (uint32_t i = 0; i < count; ++i) {
            const double *a = Position(fg, fg.corners[first + i].point);
            const double *b = Position(fg, fg.corners[first + (i + 1 == count ? 0 : i + 1)].point);
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
            for (int k = 0; k < 3; ++k) sum[k] += a[k];
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0.0) || !std::isfinite(length)) Stop("a foreground face without a normal");
        const double normal[3] = {n[0] / length, n[1] / length, n[2] / length};
        const double centroid[3] = {sum[0] / double(count), sum[1] / double(count), sum[2] / double(count)};
        PlacementMatrix &matrix = placements[f];
        ResetPlacement(matrix);
        if (OrientToNormal(matrix, normal) != 0) Stop("a normal the placement refuses");
        TranslatePlacement(matrix, centroid);
    }
    return placements;
}

class Output {
public:
    explicit Output(const std::string &path) : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (fd_ < 0) Stop(path + ": cannot be written");
    }
    ~Output() { close(fd_); }
    // The data on the disk before the run ends, as the tool's outputs are.
    void Sync() {
        if (fdatasync(fd_) != 0) Stop("the output cannot be synced");
    }
    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = write(fd_, bytes.data(), bytes.size());
            if (put <= 0) Stop("write failed");
            bytes.remove_prefix(size_t(put));
        }
    }

private:
    int fd_;
};

// Jobs [0, count) formatted by `format`(job, text) on the threads, a round
// of `threads` at a time, and written in order.
template <typename Format>
void InOrder(uint64_t count, unsigned threads, Output &out, Format format) {
    std::vector<std::string> texts(threads);
    for (uint64_t round = 0; round < count; round += threads) {
        const unsigned jobs = unsigned(std::min<uint64_t>(threads, count - round));
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < jobs; ++t) pool.emplace_back([&, t] { format(round + t, texts[t]); });
        format(round, texts[0]);
        for (std::thread &thread : pool) thread.join();
        for (unsigned t = 0; t < jobs; ++t) out.Write(texts[t]);
    }
}

constexpr uint64_t kPerJob = 32768;  // points or faces: about a megabyte of text

char *PutPoint(char *at, const double p[3]) {
    at = PutText(at, "v ");
    at = PutNumber(at, p[0]);
    *at++ = ' ';
    at = PutNumber(at, p[1]);
    *at++ = ' ';
    at = PutNumber(at, p[2]);
    *at++ = '\n';
    return at;
}

// The faces as the OBJ writer puts them: usemtl where the surface name
// changes, a vt line before the first corner of each UV new to the file
// (UVs numbered by first use, equal values one number), then the f line.
struct FaceWriter {
    const Mesh &fg, &bg;
    std::vector<uint32_t> fgUV, bgUV;                                    // per corner: the file's vt number, 0 for none
    std::vector<std::vector<std::pair<float, float>>> fgFresh, bgFresh;  // per face: the vt lines before it
    bool withUVs;

    FaceWriter(const Mesh &foreground, const Mesh &background) : fg(foreground), bg(background) {
        withUVs = !fg.uvs.empty() || !bg.uvs.empty();
        std::unordered_map<uint64_t, uint32_t> numbers;
        Number(fg, fgUV, fgFresh, numbers);
        Number(bg, bgUV, bgFresh, numbers);  // later copies meet no UV the first did not
    }
    static void Number(const Mesh &mesh, std::vector<uint32_t> &uv,
                       std::vector<std::vector<std::pair<float, float>>> &fresh,
                       std::unordered_map<uint64_t, uint32_t> &numbers) {
        fresh.resize(mesh.faceCount());
        for (uint32_t f = 0; f < mesh.faceCount(); ++f)
            for (uint32_t c = mesh.firstCorner[f]; c < mesh.firstCorner[f + 1]; ++c) {
                const int64_t index = mesh.corners[c].uv;
                if (index < 0) {
                    uv.push_back(0);
                    continue;
                }
                const float pair[2] = {mesh.uvs[size_t(index) * 2], mesh.uvs[size_t(index) * 2 + 1]};
                uint64_t bits;
                std::memcpy(&bits, pair, sizeof bits);
                const auto [found, added] = numbers.emplace(bits, uint32_t(numbers.size() + 1));
                uv.push_back(found->second);
                if (added) fresh[f].push_back({pair[0], pair[1]});
            }
    }
    // Faces [first, last) of `mesh`, their points numbered from `base`,
    // after a face of the surface named `before` (null: the file's first).
    void Put(const Mesh &mesh, const std::vector<uint32_t> &uv,
             const std::vector<std::vector<std::pair<float, float>>> *fresh, uint32_t first, uint32_t last,
             uint64_t base, const std::string *before, std::string &text) const {
        std::vector<char> line;
        for (uint32_t f = first; f < last; ++f) {
            const std::string &name = mesh.names[mesh.surfaces[f]];
            // The file's first face names its surface unless it is the
            // default one, which a file without usemtl lines reads as.
            if (before ? *before != name : name != "Default") text.append("usemtl ").append(name).append("\n");
            before = &name;
            const size_t vts = fresh ? (*fresh)[f].size() : 0, count = mesh.firstCorner[f + 1] - mesh.firstCorner[f];
            line.resize(vts * (5 + 2 * tool::kNumberRoom) + 2 + count * (2 + 2 * tool::kNumberRoom));
            char *at = line.data();
            if (fresh)
                for (const auto &[u, v] : (*fresh)[f]) {
                    at = PutText(at, "vt ");
                    at = PutNumber(at, u);
                    *at++ = ' ';
                    at = PutNumber(at, v);
                    *at++ = '\n';
                }
            *at++ = 'f';
            for (uint32_t c = mesh.firstCorner[f]; c < mesh.firstCorner[f + 1]; ++c) {
                *at++ = ' ';
                at = PutNumber(at, base + mesh.corners[c].point + 1);
                if (withUVs && uv[c] != 0) {
                    *at++ = '/';
                    at = PutNumber(at, uv[c]);
                }
            }
            *at++ = '\n';
            text.append(line.data(), size_t(at - line.data()));
        }
    }
};

void Run(const std::string &fgPath, const std::string &bgPath, const std::string &outPath, unsigned threads) {
    const Mesh fg = ReadMesh(fgPath), bg = ReadMesh(bgPath);
    const std::vector<PlacementMatrix> placements = Placements(fg);
    const uint64_t copies = placements.size(), bgPoints = bg.pointCount();
    Output out(outPath);

    // The points: the foreground's, then each copy's, a job per slice of them all.
    const uint64_t points = fg.pointCount() + copies * bgPoints;
    InOrder((points + kPerJob - 1) / kPerJob, threads, out, [&](uint64_t job, std::string &text) {
        const uint64_t first = job * kPerJob, last = std::min(first + kPerJob, points);
        text.resize(size_t(last - first) * (6 + 3 * tool::kNumberRoom));
        char *at = text.data();
        for (uint64_t e = first; e < last; ++e) {
            if (e < fg.pointCount()) {
                at = PutPoint(at, Position(fg, uint32_t(e)));
                continue;
            }
            const uint64_t copy = (e - fg.pointCount()) / bgPoints;
            double placed[3];
            TransformPoint(placements[copy], Position(bg, uint32_t((e - fg.pointCount()) % bgPoints)), placed);
            at = PutPoint(at, placed);
        }
        text.resize(size_t(at - text.data()));
    });

    // The faces: the foreground's, then each copy's, a job per slice of them all.
    const FaceWriter faces(fg, bg);
    const uint64_t faceCount = fg.faceCount() + copies * bg.faceCount();
    auto surfaceOf = [&](uint64_t e) -> const std::string & {
        return e < fg.faceCount() ? fg.names[fg.surfaces[e]]
                                  : bg.names[bg.surfaces[(e - fg.faceCount()) % bg.faceCount()]];
    };
    InOrder((faceCount + kPerJob - 1) / kPerJob, threads, out, [&](uint64_t job, std::string &text) {
        text.clear();
        const uint64_t first = job * kPerJob, last = std::min(first + kPerJob, faceCount);
        for (uint64_t e = first; e < last;) {
            const std::string *before = e == 0 ? nullptr : &surfaceOf(e - 1);
            if (e < fg.faceCount()) {
                const uint32_t end = uint32_t(std::min<uint64_t>(last, fg.faceCount()));
                faces.Put(fg, faces.fgUV, &faces.fgFresh, uint32_t(e), end, 0, before, text);
                e = end;
                continue;
            }
            const uint64_t copy = (e - fg.faceCount()) / bg.faceCount();
            const uint32_t face = uint32_t((e - fg.faceCount()) % bg.faceCount());
            const uint32_t end = uint32_t(std::min<uint64_t>(bg.faceCount(), face + (last - e)));
            faces.Put(bg, faces.bgUV, copy == 0 ? &faces.bgFresh : nullptr, face, end,
                      fg.pointCount() + copy * bgPoints, before, text);
            e += end - face;
        }
    });
    out.Sync();
}

// The processors this process may run on (taskset, a cpuset), as the tool counts them.
unsigned UsableProcessors() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fputs("usage: quorvane-floor FG.obj BG.obj OUT.obj [THREADS]\n", stderr);
        return 2;
    }
    const unsigned threads = argc > 4 ? unsigned(std::max(1, std::atoi(argv[4]))) : std::clamp(UsableProcessors(), 1u, 8u);
    try {
        Run(argv[1], argv[2], argv[3], threads);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "quorvane-floor: %s\n", failure.what());
        return 1;
    }
    return 0;
}
