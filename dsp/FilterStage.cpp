#include "dsp/FilterStage.h"

void CFilterStage::Process(float* /*samples*/, int /*count*/) {}

void CFilterStage::Reset() {}

CFilterStage::~CFilterStage() = default;
