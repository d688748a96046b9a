#pragma once
// The caption font of the open-label dialog's item bar and thumbnails: Arial
// (or the face that stands in for it) whose whole line, leading included,
// is at most a given number of pixels high.
#include <QFont>

QFont CaptionFont(int cellHeight);
