// The page's disassembly compile: the one variable the Disassemble command
// makes, shown by the disassembly panel.
#include "page/TFormEdit.h"

#include "lang/interp/RCompile.h"

RCompile *TFormEdit::GetDisasmCompile()
{
    if (!ownedDisasmCompile) {
        ownedDisasmCompile = std::make_unique<RCompile>();
        ownedDisasmCompile->Page = this;
        // Its instructions lie on the page's bytes, as template variables
        // do: choosing a row selects them.
        ownedDisasmCompile->RunMode = RUN_TEMPLATE;
    }
    ownedDisasmCompile->File = m_file;
    return ownedDisasmCompile.get();
}

void TFormEdit::ClearDisassembly()
{
    ownedDisasmCompile.reset();
    disasmRow = disasmColumn = -1;
    disasmScrollX = disasmScrollY = 0;
}
