// The player's settings and the configuration file reader.
#include "player/config.h"

PlayerSettings PlayerConfig;

void LoadConfig() {}
