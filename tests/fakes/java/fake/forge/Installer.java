// A stand-in for a loader installer, run by the real Java as
// "java -jar installer.jar --installClient <dir>" with <dir> as working
// directory. Like a real installer it refuses a folder without
// launcher_profiles.json, writes the version profile under versions/ and
// puts its library under libraries/. A file "fake-forge.properties" in the
// folder can ask for an exit code and a number of output lines.
package fake.forge;

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.Properties;

public final class Installer {
  static final String VERSION_ID = "1.20.1-forge-47.2.0";

  public static void main(String[] args) throws Exception {
    if (args.length != 2 || !args[0].equals("--installClient")) {
      System.err.println("usage: --installClient <dir>");
      System.exit(2);
    }
    Path dir = Paths.get(args[1]).toAbsolutePath();
    Properties behaviour = new Properties();
    Path settings = dir.resolve("fake-forge.properties");
    if (Files.exists(settings)) {
      try (InputStream in = new FileInputStream(settings.toFile())) {
        behaviour.load(in);
      }
    }
    int lines = Integer.parseInt(behaviour.getProperty("outputLines", "3"));
    for (int i = 0; i < lines; i++) {
      System.out.print("installing step " + i + "\r\n");
      System.err.print("note " + i + "\r\n");
    }
    int exitCode = Integer.parseInt(behaviour.getProperty("exitCode", "0"));
    if (exitCode != 0) System.exit(exitCode);
    if (!Files.exists(dir.resolve("launcher_profiles.json"))) {
      System.err.println("There is no minecraft launcher profile in " + dir);
      System.exit(1);
    }
    if (!Paths.get("").toAbsolutePath().equals(dir)) {
      System.err.println("working directory is not the install folder");
      System.exit(3);
    }
    if (behaviour.getProperty("skipProfile") == null) writeProfile(dir);
    System.out.println("Successfully installed client into launcher in " + dir);
  }

  static void writeProfile(Path dir) throws IOException, java.net.URISyntaxException {
    Path library = dir.resolve("libraries/fake/forge/1.0/forge-1.0.jar");
    Files.createDirectories(library.getParent());
    Path self =
        Paths.get(Installer.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    Files.copy(self, library, StandardCopyOption.REPLACE_EXISTING);
    Path profile = dir.resolve("versions/" + VERSION_ID + "/" + VERSION_ID + ".json");
    Files.createDirectories(profile.getParent());
    String json = "{\n  \"id\": \"" + VERSION_ID + "\",\n  \"inheritsFrom\": \"1.20.1\",\n"
        + "  \"mainClass\": \"fake.forge.GameMain\",\n  \"libraries\": [\n"
        + "    {\"name\": \"fake:forge:1.0\", \"downloads\": {\"artifact\": "
        + "{\"path\": \"fake/forge/1.0/forge-1.0.jar\"}}}\n  ]\n}\n";
    Files.write(profile, json.getBytes(StandardCharsets.UTF_8));
  }
}
