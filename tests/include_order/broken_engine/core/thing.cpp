// A core file that reaches up into the interface: what the check must refuse.
#include "engine/thing.hpp"
#include "engine/widget.hpp"
