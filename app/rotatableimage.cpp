#include "app/rotatableimage.h"
