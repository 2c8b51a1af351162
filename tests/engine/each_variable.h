// each_variable.h: one fresh variable of each class with typed access, for
// the tests that run the same checks over all of them.
//
//     EachVariable vars;
//     auto& [i, f, v, c, sine, vectorAdd] = vars;
#pragma once

#include "engine/variable.h"

struct EachVariable {
  zarnRTIVarInt i;
  zarnRTIVarFloat f;
  zarnRTIVarVector v;
  zarnRTIVarColor c;
  zarnRTIVarFloatSin sine;
  zarnRTIVarVectorAdd vectorAdd;
};
