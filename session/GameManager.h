#pragma once
// forwards to client/GameManager.h; goes when the match screen reaches the client through its host
#include "client/GameManager.h"
