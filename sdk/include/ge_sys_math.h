// The maxon API's basic types under their classic names in namespace cinema.
#pragma once

#include "maxon/apibase.h"
#include "maxon/matrix.h"
#include "maxon/vec.h"

namespace cinema {

using maxon::Bool;
using maxon::Char;
using maxon::Float;
using maxon::Int;
using maxon::Int32;
using maxon::Vector;
using Matrix = maxon::Matrix;

}  // namespace cinema
