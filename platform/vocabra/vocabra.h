#pragma once
// Vocabra: the interface texts by id, in Chinese and English, from the text
// table compiled into the program. Safe to use from any thread.
#include <QString>

// Chooses the language of every later text: "Chinese" or "English". Another
// name changes nothing and returns false. English is the language until the
// first call.
bool Lang_LoadLanguage(const QString& name);

// The name of the language in use, "Chinese" or "English".
QString Lang_CurrentLanguage();

// The text of id in the language in use; "#<id>" when the table has none.
QString Lang_Text(int id);

// The text of id copied into buffer (cut to capacity - 1 characters and
// terminated); returns buffer. Nothing is written when capacity is 0.
const char16_t* Lang_GetResContent(int id, char16_t* buffer, int capacity);
