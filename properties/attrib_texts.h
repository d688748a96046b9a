#pragma once
// Ids of the attribute dialogs' texts that have no id of the design's own.
enum AttribTextId : int {
    kTextPrintAsCommand = 94150,
    kTextLinkedVariable = 94151,
    kTextUtf8Encoding = 94152,
    kTextVariableNumber = 94153,
    kTextNoOffset = 94154,
    kTextOffsetForward = 94155,
    kTextOffsetBackward = 94156,
    kTextYears = 94157,
    kTextMonths = 94158,
    kTextDays = 94159,
    kTextCircle = 94160,
    kTextPictureFilter = 94162,
};
