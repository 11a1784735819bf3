# The example passes' listings: each test is a small C program beside the
# RUN lines that compile it, run a pass with vorl-opt and list the result,
# and the FileCheck lines that pin what the pass made of it. The tools come
# from PATH (the installed kit); %passes is the folder the passes were
# built in (the environment's VORL_PASSES).
import os
import lit.formats

config.name = "vorl-example-passes"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".c"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.environ.get("VORL_PASSES_WORK", os.path.join(config.test_source_root, "Output"))
config.environment["PATH"] = os.environ["PATH"]
for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
    if k in os.environ:
        config.environment[k] = os.environ[k]
config.substitutions.append(("%passes", os.environ["VORL_PASSES"]))
