#pragma once

#include <QString>
#include <cstdint>

// The kinds of script tokens, in the language's fixed order.
enum class TTokenType : std::uint8_t {
    ttNone, ttStrVal, ttIntVal, ttFloatVal, ttName, ttSwitch,
    ttVAR, ttCONST, ttTYPE, ttRECORD, ttARRAY, ttDOT, ttDOTDOT,
    ttOF, ttTRY, ttEXCEPT, ttRAISE, ttFINALLY, ttON, ttREAD, ttWRITE, ttPROPERTY, ttPROCEDURE, ttFUNCTION,
    ttCONSTRUCTOR, ttDESTRUCTOR, ttCLASS, ttNIL, ttIS, ttAS, ttVIRTUAL, ttOVERRIDE, ttREINTRODUCE, ttINHERITED,
    ttABSTRACT, ttEXTERNAL, ttFORWARD, ttIN, ttBEGIN, ttEND, ttBREAK, ttCONTINUE, ttEXIT, ttIF, ttTHEN, ttELSE,
    ttWHILE, ttREPEAT, ttUNTIL, ttFOR, ttFORSENSORS, ttFORSTATIONS, ttFORREGIONS, ttTO, ttDOWNTO, ttDO, ttCASE,
    ttTRUE, ttFALSE, ttAND, ttOR, ttXOR, ttDIV, ttMOD, ttNOT,
    ttPLUS, ttMINUS, ttTIMES, ttDIVIDE, ttEQ, ttNOTEQ, ttGTR, ttGTREQ, ttLESS, ttLESSEQ, ttSEMI, ttCOMMA, ttCOLON,
    ttASSIGN, ttBLEFT, ttBRIGHT, ttALEFT, ttARIGHT, ttCRIGHT,
    ttPRIVATE, ttPROTECTED, ttPUBLIC, ttPUBLISHED, ttREGISTER, ttPASCAL, ttCDECL, ttSTDCALL, ttFASTCALL
};

// The kind of a reserved word or symbol spelled by text (any letter case); a name otherwise.
TTokenType KindOfWord(const QString& text);
