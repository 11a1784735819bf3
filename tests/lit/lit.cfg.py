# End-to-end tests of the programs: each test is a small input beside the
# RUN lines that drive the tools and the FileCheck lines that pin the output.
import os
import shutil
import lit.formats

config.name = "vorl"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".test", ".c"]
config.excludes = ["Inputs", "lit.cfg.py", "lit.site.cfg.py.in"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.vorl_obj_root, "tests", "lit")

bin_dirs = [os.path.join(config.vorl_obj_root, d)
            for d in ("pass", "tools/vorl-dump", "tools/vorl-cc", "tools/vorl-to-c", "tools/vorl-opt",
                      "tools/vorl-cfg", "tests/pass/hooks")]
config.environment["PATH"] = os.pathsep.join(
    bin_dirs + [os.path.dirname(config.filecheck), config.environment.get("PATH", os.environ["PATH"])])
# In the sanitizer build every program run here is checked for leaks as
# well: a program that loses memory fails its test.
config.environment["ASAN_OPTIONS"] = "detect_leaks=1"
config.substitutions.append(("%build", config.vorl_obj_root))
config.substitutions.append(("%run_py", os.path.join(config.vorl_src_root, "tests", "run", "run.py")))
config.substitutions.append(("%examples", os.path.join(config.vorl_obj_root, "examples")))
config.substitutions.append(("%hooks", os.path.join(config.vorl_obj_root, "tests", "pass", "hooks")))
config.substitutions.append(("%inputs", os.path.join(config.test_source_root, "Inputs")))
config.substitutions.append(("%vorl_src", config.vorl_src_root))
config.substitutions.append(("%vorl_obj", config.vorl_obj_root))
for tool in ("vorl-simple", "vorl-dump", "vorl-cc", "vorl-to-c", "vorl-opt", "vorl-hook-misuse",
             "vorl-cfg"):
    for d in bin_dirs:
        if os.path.exists(os.path.join(d, tool)):
            config.available_features.add(tool)
# Graphviz's dot, which vorl-cfg runs to draw .svg files.
if shutil.which("dot"):
    config.available_features.add("dot")
# The JSON Schema of the simple form is checked where a validator is at hand.
try:
    import jsonschema  # noqa: F401
    config.available_features.add("jsonschema")
except ImportError:
    pass
# The gcc torture tests, where scripts/corpora.sh has extracted them.
torture = os.path.join(config.vorl_obj_root, "corpora", "torture", "execute")
if os.path.isdir(torture):
    config.available_features.add("torture")
    config.substitutions.append(("%torture", torture))
