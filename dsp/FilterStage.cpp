#include "dsp/FilterStage.h"

void CFilterStage::Process(float* /*samples*/, int /*count*/) {}

void CFilterStage::Reset() {}

void CFilterStage::ScaleHistory(double /*factor*/) {}

CFilterStage::~CFilterStage() = default;
