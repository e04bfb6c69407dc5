// The texts the command shows under the title "Quorvane: Error", one for each
// place that detects its failure.
#pragma once

namespace messages {
// Activation and survey.
inline constexpr const char *kTooManySelected = "Can't use so many selected polygons on foreground layer.";
inline constexpr const char *kTooManyBgPolygons = "Can't use so many polygons on background layer.";
inline constexpr const char *kTooManyBgPoints = "Can't use so many points on background layer.";
inline constexpr const char *kNothingSelected = "No polygons are selected on foreground layer.";
inline constexpr const char *kEmptyBackground = "There is no object on background layer.";
inline constexpr const char *kNoUsableVMap = "The dimension of a vmap cannot treat less than zero.";
inline constexpr const char *kNoMemoryForJob = "The memory isn't enough for so many objects.";
inline constexpr const char *kJobBadSize = "Unknown.(Debug Code->012)";
// Driver.
inline constexpr const char *kTargetOverflow = "Unknown.(DebugCode->001)";
// Two refusals in CloneOnce share this text: a normal that OrientToNormal turns down, and a
// centroid that is not finite.
inline constexpr const char *kPlacementRefused = "Unknown.(DebugCode->002)";
// Point copy. The polygon copy words the like conditions differently.
inline constexpr const char *kPointVMapCount = "So many vmaps cannot be treated.";
inline constexpr const char *kPointNoValueBuffer = "Memory isn't enough for so many vmap's dims.";
inline constexpr const char *kPointVSetFailed = "(DebugCode->003)";
// Goes out with the code pntVMap returned, whereas failures without a code of their own end the
// callback with EDERR_BADARGS.
inline constexpr const char *kPointValueWriteFailed = "(DebugCode->004)";
// Covers a placed position that is not finite, for which addPoint is not called, as well as an
// addPoint that returns null.
inline constexpr const char *kAddPointFailed = "Unknown.(DebugCode->005)";
// Shown when the scan brings more points than bgPointCount: with a count of 8, the ninth is
// stopped before it is written to the map arrays.
inline constexpr const char *kPointMapFull = "Unknown.(DebugCode->006)";
// Polygon copy.
inline constexpr const char *kNoPointListBuffer = "Memory isn't enough for so many points.";
inline constexpr const char *kPolygonVMapCount = "Can't use so many vmaps.";
inline constexpr const char *kPolygonNoValueBuffer = "The memory isn't enough for so many vmap's dims.";
inline constexpr const char *kPolygonVSetFailed = "(DebugCode->007)";
inline constexpr const char *kPolygonValueWriteFailed = "(DebugCode->008)";
// A corner's source point has no entry in the sorted point map, so the polygon is given up before
// addPoly.
inline constexpr const char *kCornerNotCopied = "(DebugCode->010)";
inline constexpr const char *kAddPolyFailed = "(DebugCode->011)";
}  // namespace messages
