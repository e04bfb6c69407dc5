/*
 * Puts injected faults into words, one line each. Planned goes through the whole plan with the
 * same functions that the host's calls use when a fault fires, so planned and recorded lines can
 * be compared as plain text. DescribePlace supplies the part that names the struck call, and a
 * change of wording reaches both sides at once.
 */
#include "sim/host/faults.h"

namespace sim {

std::string DescribePlace(const Place &place) {
    std::string text = std::string(OpName(place.op)) + " #" + std::to_string(place.call);
    // Edit 0 means the call is counted over the host's life: call 2 with edit 0 ends in "#2 of the
    // host", with edit 4 in "#2 of edit 4".
    return place.edit == 0 ? text + " of the host" : text + " of edit " + std::to_string(place.edit);
}

std::string DescribeNullAnswer(const Place &where) { return "null answer at " + DescribePlace(where); }

std::string DescribeErrorAnswer(const Faults::ErrorAnswer &fault) {
    return "error " + std::to_string(fault.code) + " at " + DescribePlace(fault.where);
}

std::string DescribeScanError(const Faults::ScanError &fault) {
    return "error " + std::to_string(fault.code) + " at element " + std::to_string(fault.element) + " of " +
           DescribePlace(fault.scan);
}

std::string DescribeScanLength(const Faults::ScanLength &fault) {
    return std::to_string(fault.calls) + " callbacks from " + DescribePlace(fault.scan);
}

std::string DescribeMissingGlobal(const std::string &name) { return "global \"" + name + "\" missing"; }

std::string DescribeMissingNormal(ElementRef polygon) {
    return "no normal for polygon " + std::to_string(polygon.layer) + "." + std::to_string(polygon.index);
}

std::string DescribeNormalOverride(ElementRef polygon) {
    return "normal replaced for polygon " + std::to_string(polygon.layer) + "." + std::to_string(polygon.index);
}

std::string DescribeCancel(uint64_t step) { return "cancel from monitor step " + std::to_string(step); }

// The lines are grouped by kind of fault, not in the order in which the faults would fire.
std::vector<std::string> Faults::Planned() const {
    std::vector<std::string> planned;
    for (const std::string &name : missingGlobals) planned.push_back(DescribeMissingGlobal(name));
    for (const Place &where : nullAnswers) planned.push_back(DescribeNullAnswer(where));
    for (const ErrorAnswer &fault : errorAnswers) planned.push_back(DescribeErrorAnswer(fault));
    for (const ScanError &fault : scanErrors) planned.push_back(DescribeScanError(fault));
    for (const ScanLength &fault : scanLengths) planned.push_back(DescribeScanLength(fault));
    // An empty function means the true answer is left alone, so nothing is planned.
    if (numVMapsAnswer) planned.push_back(kNumVMapsAnswerFault);
    if (vmapDimAnswer) planned.push_back(kVMapDimAnswerFault);
    for (ElementRef polygon : polyNormalMissing) planned.push_back(DescribeMissingNormal(polygon));
    for (const auto &[polygon, normal] : polyNormalOverride) planned.push_back(DescribeNormalOverride(polygon));
    if (monitorCreateNull) planned.push_back(kMonitorCreateNullFault);
    // Step calls count from 1, so 0 stands for no planned cancel.
    if (cancelAtStep) planned.push_back(DescribeCancel(cancelAtStep));
    return planned;
}

}  // namespace sim
