#pragma once
#include "app/core/auth/member.h"
