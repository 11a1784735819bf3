"""A filter that checks what it reads against the JSON Schema of the form
(the file named by its argument) and gives it back unchanged; a list that
does not fit the schema is reported with its path and exit status 1."""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1]))
text = sys.stdin.read()
try:
    jsonschema.validate(json.loads(text), schema)
except jsonschema.ValidationError as e:
    sys.exit("validate.py: %s: %s" % ("/".join(str(p) for p in e.absolute_path), e.message))
sys.stdout.write(text)
