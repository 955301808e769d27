package vesko.world;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The local world's Forge installer (this jar's main class): run as
 * "java -jar installer.jar --installClient DIR", it reads the pack from DIR/pack.json, copies
 * itself into DIR/libraries as the Forge library and writes the Forge version profile, whose
 * main class is the world's game.
 */
public final class ForgeInstaller {
  private ForgeInstaller() {}

  public static void main(String[] args) throws Exception {
    if (args.length != 2 || !args[0].equals("--installClient")) {
      System.err.println("usage: --installClient <instance folder>");
      System.exit(2);
    }
    Path instance = Paths.get(args[1]);
    String pack = Files.readString(instance.resolve("pack.json"), StandardCharsets.UTF_8);
    String minecraft = field(pack, "minecraftVersion");
    String loader = field(pack, "loaderVersion");
    String id = field(pack, "forgeVersionId");
    if (id == null) id = minecraft + "-forge-" + loader;
    System.out.println("Installing Forge " + id + " into " + instance);

    String library = "vesko/world/fake-forge/" + loader + "/fake-forge-" + loader + ".jar";
    Path self = Paths.get(ForgeInstaller.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    Path target = instance.resolve("libraries").resolve(library);
    Files.createDirectories(target.getParent());
    Files.copy(self, target, StandardCopyOption.REPLACE_EXISTING);

    String profile = "{\n"
        + "  \"id\": \"" + id + "\",\n"
        + "  \"inheritsFrom\": \"" + minecraft + "\",\n"
        + "  \"mainClass\": \"vesko.world.FakeGame\",\n"
        + "  \"libraries\": [\n"
        + "    {\"name\": \"vesko.world:fake-forge:" + loader + "\","
        + " \"downloads\": {\"artifact\": {\"path\": \"" + library + "\"}}}\n"
        + "  ],\n"
        + "  \"arguments\": {\n"
        + "    \"jvm\": [\"-DlibraryDirectory=${library_directory}\", \"-Dvesko.world.version=${version_name}\"],\n"
        + "    \"game\": [\"--launchTarget\", \"forgeclient\"]\n"
        + "  }\n"
        + "}\n";
    Path file = instance.resolve("versions").resolve(id).resolve(id + ".json");
    Files.createDirectories(file.getParent());
    Files.writeString(file, profile, StandardCharsets.UTF_8);
    System.out.println("Forge " + id + " installed.");
  }

  /** A string member of a flat JSON text, or null. */
  static String field(String json, String name) {
    Matcher m = Pattern.compile("\"" + Pattern.quote(name) + "\"\\s*:\\s*\"([^\"]*)\"").matcher(json);
    return m.find() ? m.group(1) : null;
  }
}
