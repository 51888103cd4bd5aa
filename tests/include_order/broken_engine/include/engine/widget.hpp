#pragma once
#include "engine/thing.hpp"
