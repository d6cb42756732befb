#include "vellaro-diff/io/Picture.h"

Picture NewPicture(int32_t width, int32_t height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.stride = 4 * static_cast<size_t>(width);
    p.storage.resize(p.stride * static_cast<size_t>(height));
    return p;
}
