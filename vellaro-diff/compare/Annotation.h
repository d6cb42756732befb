// Drawing the regions onto a picture for a person to look at: a box around
// each region, its rank beside the box and a cross on the click point.
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/io/Picture.h"

// Colour of boxes, ranks and crosses (red, green, blue).
constexpr uint8_t kAnnotationColor[3] = {255, 0, 0};

// Lines grow with the picture: 1 pixel up to 1079 rows or columns on the
// shorter side, 2 at 1080, 4 at 2160.
int32_t AnnotationLineWidth(int32_t width, int32_t height);

// One region to draw: its inclusive box and its click point.
struct AnnotatedBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t clickX;
    int32_t clickY;
};

// Draws each box just outside its region, its rank (its place in the list,
// from 1) beside it and a cross on its click point, clipped to the picture.
// The picture may be a band of rows of a picture `height` rows tall (0: the
// picture is whole): what falls on its rows is drawn.
void AnnotateBoxes(const std::vector<AnnotatedBox>& boxes, Picture* picture, int32_t height = 0);
