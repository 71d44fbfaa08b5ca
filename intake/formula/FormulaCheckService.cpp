#include "intake/formula/FormulaCheckService.h"

#include "core/base/FormelParaSet.h"
#include "core/base/Services.h"
#include "intake/formula/FormulaParser.h"

namespace {

class TFormulaCheckService : public IFormulaCheckService {
public:
    bool CheckFormulaSyntax(const QString& text, int& resultType) override
    {
        // A fresh parameter set, as a formula sensor would hand its inputs to the formula.
        TFormelParaSet params(nullptr);
        TExprType type = etNone;
        const bool ok = ::CheckFormulaSyntax(text, type, &params);
        resultType = ok ? int(type) : -1;
        return ok;
    }
};

}  // namespace

void RegisterFormulaCheckService()
{
    static TFormulaCheckService service;
    TService<IFormulaCheckService>::Register(&service);
}
