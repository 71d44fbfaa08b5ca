/*
 * Classifies a complete token text with a single hash lookup that serves reserved words and
 * punctuation alike. Whatever is not in the table comes back as ttName, so literals, switches and
 * the empty token have to be recognised by the caller before it asks here.
 */
#include "script/engine/compiler/TokenKinds.h"

#include <QHash>

TTokenType KindOfWord(const QString& text)
{
    using T = TTokenType;
    // Built on the first call and shared by later ones. Keys must be upper case, because the
    // lookup folds its text first; a key such as "Begin" would never be found. A new reserved word
    // needs an entry here besides its enumerator, or it reads as a name.
    static const QHash<QString, TTokenType> words = {
        {"VAR", T::ttVAR}, {"CONST", T::ttCONST}, {"TYPE", T::ttTYPE}, {"RECORD", T::ttRECORD},
        {"ARRAY", T::ttARRAY}, {".", T::ttDOT}, {"..", T::ttDOTDOT}, {"OF", T::ttOF}, {"TRY", T::ttTRY},
        {"EXCEPT", T::ttEXCEPT}, {"RAISE", T::ttRAISE}, {"FINALLY", T::ttFINALLY}, {"ON", T::ttON},
        {"READ", T::ttREAD}, {"WRITE", T::ttWRITE}, {"PROPERTY", T::ttPROPERTY}, {"PROCEDURE", T::ttPROCEDURE},
        {"FUNCTION", T::ttFUNCTION}, {"CONSTRUCTOR", T::ttCONSTRUCTOR}, {"DESTRUCTOR", T::ttDESTRUCTOR},
        {"CLASS", T::ttCLASS}, {"NIL", T::ttNIL}, {"IS", T::ttIS}, {"AS", T::ttAS}, {"VIRTUAL", T::ttVIRTUAL},
        {"OVERRIDE", T::ttOVERRIDE}, {"REINTRODUCE", T::ttREINTRODUCE}, {"INHERITED", T::ttINHERITED},
        {"ABSTRACT", T::ttABSTRACT}, {"EXTERNAL", T::ttEXTERNAL}, {"FORWARD", T::ttFORWARD}, {"IN", T::ttIN},
        {"BEGIN", T::ttBEGIN}, {"END", T::ttEND}, {"BREAK", T::ttBREAK}, {"CONTINUE", T::ttCONTINUE},
        {"EXIT", T::ttEXIT}, {"IF", T::ttIF}, {"THEN", T::ttTHEN}, {"ELSE", T::ttELSE}, {"WHILE", T::ttWHILE},
        {"REPEAT", T::ttREPEAT}, {"UNTIL", T::ttUNTIL}, {"FOR", T::ttFOR}, {"FORSENSORS", T::ttFORSENSORS},
        {"FORSTATIONS", T::ttFORSTATIONS}, {"FORREGIONS", T::ttFORREGIONS}, {"TO", T::ttTO},
        {"DOWNTO", T::ttDOWNTO}, {"DO", T::ttDO}, {"CASE", T::ttCASE}, {"TRUE", T::ttTRUE}, {"FALSE", T::ttFALSE},
        {"AND", T::ttAND}, {"OR", T::ttOR}, {"XOR", T::ttXOR}, {"DIV", T::ttDIV}, {"MOD", T::ttMOD},
        {"NOT", T::ttNOT}, {"+", T::ttPLUS}, {"-", T::ttMINUS}, {"*", T::ttTIMES}, {"/", T::ttDIVIDE},
        {"=", T::ttEQ}, {"<>", T::ttNOTEQ}, {">", T::ttGTR}, {">=", T::ttGTREQ}, {"<", T::ttLESS},
        {"<=", T::ttLESSEQ}, {";", T::ttSEMI}, {",", T::ttCOMMA}, {":", T::ttCOLON}, {":=", T::ttASSIGN},
        {"(", T::ttBLEFT}, {")", T::ttBRIGHT}, {"[", T::ttALEFT}, {"]", T::ttARIGHT}, {"}", T::ttCRIGHT},
        {"PRIVATE", T::ttPRIVATE}, {"PROTECTED", T::ttPROTECTED}, {"PUBLIC", T::ttPUBLIC},
        {"PUBLISHED", T::ttPUBLISHED}, {"REGISTER", T::ttREGISTER}, {"PASCAL", T::ttPASCAL},
        {"CDECL", T::ttCDECL}, {"STDCALL", T::ttSTDCALL}, {"FASTCALL", T::ttFASTCALL},
    };
    // "begin" folds to "BEGIN" and gives ttBEGIN, ":=" is unchanged by folding and gives ttASSIGN,
    // while "Counter" has no entry and gives ttName. The whole text must match, so surrounding
    // blanks also lead to ttName.
    return words.value(text.toUpper(), T::ttName);
}
