#include "zelInfo.h"

namespace vesk {

TFInfo* FInfo = nullptr;

} // namespace vesk
