# Window core: GetSafeHwnd and friends answer NULL for a null object, as callers expect.
target_compile_options(afx PRIVATE -fno-delete-null-pointer-checks)
