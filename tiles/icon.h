// The program's icon: a small island with a castle, laid from the shipped tiles.
#pragma once

#include <QImage>

// The icon as a size x size picture with transparent corners, the same pixels on every call.
QImage draw_icon(int size);
