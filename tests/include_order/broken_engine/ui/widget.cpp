#include "engine/widget.hpp"
