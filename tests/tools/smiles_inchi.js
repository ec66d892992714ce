// InChIs for smiles_inchi.py: per line of a SMILES file, the InChI of the
// line, of our SD record of it (stereo from the coordinates) and of our
// written SMILES, all from RDKit's WebAssembly build (@rdkit/rdkit), as
// one JSON object a line.
//
//   NODE_PATH=DIR/node_modules node smiles_inchi.js IN.smi OUT.sdf OUT.smi
const fs = require("fs");
const initRDKitModule = require("@rdkit/rdkit");

function inchiOf(RDKit, text) {
    if (!text)
        return "";
    let m = null;
    try {
        m = RDKit.get_mol(text);
        return m && m.is_valid() ? m.get_inchi() : "";
    } catch (e) {
        return "";
    } finally {
        if (m)
            m.delete();
    }
}

initRDKitModule().then((RDKit) => {
    const [inSmi, outSdf, outSmi] = process.argv.slice(2);
    const smiles = fs.readFileSync(inSmi, "utf8").split("\n").filter((l) => l.trim() !== "").map((l) => l.split(/\s+/)[0]);
    const written = fs.readFileSync(outSmi, "utf8").split("\n");
    // Records by their title, the line number the tool gave them.
    const records = {};
    for (const rec of fs.readFileSync(outSdf, "utf8").split("$$$$\n")) {
        const title = rec.split("\n")[0].trim();
        if (title !== "")
            records[title] = rec;
    }
    smiles.forEach((s, i) => {
        const w = (written[i] || "").split(" ")[0];
        console.log(JSON.stringify({
            line: i + 1,
            smiles: s,
            want: inchiOf(RDKit, s),
            got3: inchiOf(RDKit, records[String(i + 1)] || ""),
            written: w,
            gotw: inchiOf(RDKit, w),
        }));
    });
});
